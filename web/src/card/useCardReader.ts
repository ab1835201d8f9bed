// The shell's one card subscription: the reader's state for the sign-in
// screen, short notices, and each tap turned into a sign-in, a switch of the
// signed-in person (asked first while they are busy), or a card handed to an
// open PIN prompt.
import { useEffect, useRef, useState } from 'preact/hooks';
import { type CardTap, routeCard } from './cardRouter';
import { type CardSignIn, cardSignInNotice } from './cardSignIn';
import type { CardTapRegistry } from './cardTap';
import type { NfcReaderState } from './nfc';

export const CARD_NOTICE_MS = 4_000;

// What the shell is given for cards.
export interface ShellCards {
  prompts: CardTapRegistry;
  status(): Promise<NfcReaderState>;
  onReader(listener: (state: NfcReaderState) => void): () => void;
  onTap(listener: (tap: CardTap) => void): () => void;
  // The holder of a card known on this device, or null.
  lookup(digest: string): string | null;
  // The last local refusal was the cashiers' offline limit.
  stale(): boolean;
  signIn(digest: string): Promise<CardSignIn>;
  // The holder's hub session in the background after a local decision;
  // answers true when the hub no longer knows the card.
  openSession(digest: string): Promise<boolean>;
}

export interface CardShellState {
  signedIn: string | null;
  busy: boolean;
}

export interface CardShellActions {
  // Signs the person in (or over) and goes to the floor.
  signIn(employeeId: string): void;
  signOut(): void;
}

export interface CardSwitchQuestion {
  employeeId: string;
  digest: string;
}

export interface CardReader {
  ready: boolean;
  notice: string | null;
  question: CardSwitchQuestion | null;
  answer(switchNow: boolean): void;
}

export function useCardReader(
  cards: ShellCards | undefined,
  state: () => CardShellState,
  actions: CardShellActions,
): CardReader {
  const [ready, setReady] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [question, setQuestion] = useState<CardSwitchQuestion | null>(null);
  const live = useRef({ state, actions });
  live.current = { state, actions };
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  function show(key: string) {
    setNotice(key);
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    noticeTimer.current = setTimeout(() => setNotice(null), CARD_NOTICE_MS);
  }

  // A person signed in by a decision made here: the hub may know better.
  function follow(employeeId: string, digest: string) {
    void cards!.openSession(digest).then((refused) => {
      if (refused && live.current.state().signedIn === employeeId) live.current.actions.signOut();
    });
  }

  function enter(employeeId: string, digest: string) {
    setQuestion(null);
    live.current.actions.signIn(employeeId);
    follow(employeeId, digest);
  }

  useEffect(() => {
    if (!cards) return;
    let on = true;
    const reader = (s: NfcReaderState) => {
      cards.prompts.readerReady = s === 'ready';
      setReady(s === 'ready');
    };
    void cards.status().then((s) => on && reader(s));
    const stopReader = cards.onReader(reader);
    const stopTaps = cards.onTap((tap) => {
      const now = live.current.state();
      const action = routeCard(tap, {
        locked: now.signedIn === null,
        promptOpen: cards.prompts.open,
        signedIn: now.signedIn,
        busy: now.busy,
        lookup: (digest) => cards.lookup(digest),
      });
      if (action.kind === 'notice') show(action.key);
      else if (action.kind === 'prompt') cards.prompts.hand(action.marker);
      else if (action.kind === 'switch') enter(action.employeeId, action.digest);
      else if (action.kind === 'ask') setQuestion({ employeeId: action.employeeId, digest: action.digest });
      else if (action.kind === 'signIn') {
        void cards.signIn(action.digest).then((result) => {
          // Someone signed in meanwhile: the answer is stale.
          if (!on || live.current.state().signedIn !== null) return;
          if (!result.ok) {
            show(cardSignInNotice(result.notice, cards.stale()));
            return;
          }
          setNotice(null);
          live.current.actions.signIn(result.employeeId);
          if (!result.online) follow(result.employeeId, action.digest);
        });
      }
    });
    return () => {
      on = false;
      stopReader();
      stopTaps();
      if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    };
  }, [cards]);

  return {
    ready,
    notice,
    question,
    answer: (switchNow) => {
      if (switchNow && question) enter(question.employeeId, question.digest);
      else setQuestion(null);
    },
  };
}
