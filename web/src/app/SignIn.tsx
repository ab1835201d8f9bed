// The sign-in screen: with an idle lock it waits (brand, clock, terminal, the
// way in) until tapped, then shows the keypad until a quiet spell sends it back.
// A PIN is submitted at its fourth digit and never kept, logged or shown; a card
// reader's keystroke burst never reaches it. A long press on the brand picture
// opens the service menu when the screen is given the control functions.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { formatDateLong } from '../core/locale';
import type { Texts } from '../i18n/texts';
import type { Connection } from '../shell/connection';
import { LongPress, ServiceMenu, type ServiceControl } from '../shell/serviceMenu';
import { PinKeyboard } from '../shell/pinKeyboard';
import { minutesLeft } from '../shell/timeLeft';
import { pinLength } from '../shell/pinEntry';
import {
  type Refusal,
  type SignInAnswer,
  SignInFlow,
  type SignInRefusal,
  clockText,
  localDay,
  waitingLines,
} from '../shell/signInFlow';
import { BrandPicture } from './BrandPicture';
import { PinPad } from './PinPad';
import { ServiceMenuDialog } from './ServiceMenuDialog';
import { ConnectionMark } from './ConnectionMark';
import './signIn.css';

export type { SignInAnswer, SignInRefusal };

export interface SignInProps {
  texts: Texts;
  terminalName: string;
  verify: (pin: string) => SignInAnswer | Promise<SignInAnswer>;
  onSignedIn: (employeeId: string) => void;
  // After a successful check: the background hub session for the same PIN.
  onLogin?: (employeeId: string, pin: string) => void;
  // A glossary key while sign-in is closed (asked on every key press).
  closedReason?: () => string | null;
  // The end of a running PIN block, and whether the last refusal was the
  // cashiers' offline limit.
  blockedUntil?: () => number | null;
  lastStale?: () => boolean;
  now?: () => number;
  // Idle-lock settings are given: the screen starts waiting.
  waiting?: boolean;
  connection?: Connection;
  brand?: string;
  // A card reader reports ready, and the latest card notice (a glossary key).
  cardReady?: boolean;
  cardNotice?: string | null;
  // The service menu's steps; inside the desktop host only.
  control?: ServiceControl;
}

export function SignIn(props: SignInProps) {
  const { texts } = props;
  const now = props.now ?? Date.now;
  const [, redraw] = useState(0);
  const changed = () => redraw((n) => n + 1);
  const flowOptions = {
    verify: (pin: string) => props.verify(pin),
    onSignedIn: props.onSignedIn,
    onLogin: props.onLogin,
    closedReason: props.closedReason,
    waiting: props.waiting === true,
    now,
    onChange: changed,
  };
  const flow = useMemo(() => new SignInFlow(flowOptions), []);
  flow.update(flowOptions);
  const control = props.control;
  const menu = useMemo(() => (control ? new ServiceMenu(control, changed) : null), [control]);
  const press = useMemo(() => new LongPress(() => menu?.show()), [menu]);

  useEffect(() => () => flow.dispose(), [flow]);
  useEffect(() => () => press.cancel(), [press]);

  useEffect(() => {
    const menuKeys = new PinKeyboard();
    const onKey = (e: KeyboardEvent) => {
      if (menu?.open) {
        if (menu.view.kind === 'prompt')
          for (const k of menuKeys.key(e.key, performance.now())) menu.press(k.kind === 'digit' ? k.digit : '⌫');
        return;
      }
      if (!flow.awake && (e.key === ' ' || e.key === 'Enter')) e.preventDefault();
      flow.physicalKey(e, performance.now());
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [flow, menu]);

  const at = new Date(flow.clock);
  const brand = (
    <BrandPicture
      brand={props.brand ?? 'Kavrol'}
      onPressStart={menu ? () => press.down() : undefined}
      onPressEnd={menu ? () => press.cancel() : undefined}
      onPressClick={(e) => {
        // The click that ends a long press only opened the menu.
        if (press.takeFired()) e.stopPropagation();
      }}
    />
  );
  const terminal = props.terminalName ? (
    <p class="signin-terminal">{texts.t('terminalCode', { code: props.terminalName })}</p>
  ) : null;
  const mark =
    props.connection && props.connection !== 'online' ? (
      <ConnectionMark connection={props.connection} texts={texts} />
    ) : null;
  const dialog = menu?.open ? <ServiceMenuDialog texts={texts} menu={menu} /> : null;

  if (!flow.awake) {
    const lines = waitingLines(props.cardReady === true, props.cardNotice ?? null);
    return (
      <main class="signin-waiting" data-testid="signin-waiting">
        <div
          class="waiting-surface"
          role="button"
          tabIndex={0}
          aria-label={texts.t('signInWake')}
          onClick={() => flow.wake()}
        >
          {brand}
          <p class="waiting-clock">{clockText(at)}</p>
          {terminal}
          {mark}
          {lines.card && <p class="waiting-card">{texts.t(lines.card)}</p>}
          <h1 class="waiting-hint">{texts.t(lines.hint)}</h1>
        </div>
        {dialog}
      </main>
    );
  }

  let message = '';
  if (flow.closed !== null) message = texts.t(flow.closed);
  else if (flow.refusal !== null) message = refusalText(texts, flow.refusal, props, now());
  else if (props.cardNotice) message = texts.t(props.cardNotice);

  return (
    <main class="signin">
      <section class="signin-side">
        {brand}
        <p class="signin-clock">{clockText(at)}</p>
        <p class="signin-date">{formatDateLong(localDay(at), texts.locale)}</p>
        {terminal}
        {mark}
      </section>
      <section class="signin-entry">
        <h1>{texts.t('enterPin')}</h1>
        <p class="signin-hint">{texts.t('ownCode')}</p>
        <PinPad
          digits={flow.digits}
          length={pinLength()}
          wrong={flow.refusal !== null}
          message={message}
          onKey={(k) => flow.press(k)}
        />
        {props.cardReady && <p class="signin-hint">{texts.t('signInOrStaffCard')}</p>}
      </section>
      {dialog}
    </main>
  );
}

function refusalText(texts: Texts, refusal: NonNullable<Refusal>, props: SignInProps, now: number): string {
  const until = props.blockedUntil?.() ?? (refusal.reason === 'blocked' ? refusal.until : undefined) ?? null;
  if (until !== null && until > now) return texts.t('tooManyAttempts', { min: minutesLeft(until, now) });
  if (refusal.reason === 'stale' || props.lastStale?.()) return texts.t('staleCashier');
  // No answer from the hub is never reported as a wrong PIN.
  if (refusal.reason === 'offline') return texts.t('signInNeedsConnection');
  return texts.t('wrongPin');
}
