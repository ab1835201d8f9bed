// The PIN prompts that take a card instead of a PIN. The most recently opened
// one gets the card; a prompt leaves the registry when it closes.
import { createContext } from 'preact';
import { useContext, useEffect, useRef } from 'preact/hooks';

export type CardTaker = (marker: string) => void;

export class CardTapRegistry {
  private readonly takers: { take: CardTaker }[] = [];
  // The PC/SC reader reports ready (the prompts then say a card works too).
  readerReady = false;

  get open(): boolean {
    return this.takers.length > 0;
  }

  register(take: CardTaker): () => void {
    const entry = { take };
    this.takers.push(entry);
    return () => {
      const at = this.takers.indexOf(entry);
      if (at >= 0) this.takers.splice(at, 1);
    };
  }

  // Hands the marker to the newest prompt; false when none is open.
  hand(marker: string): boolean {
    const newest = this.takers[this.takers.length - 1];
    newest?.take(marker);
    return newest !== undefined;
  }
}

// The page has one shell and so one registry; a test may provide its own.
export const pageCardTaps = new CardTapRegistry();
export const CardTapContext = createContext<CardTapRegistry>(pageCardTaps);

// Registers the prompt while `active`; the latest `take` is always used.
export function useCardTap(take: CardTaker, active: boolean): void {
  const registry = useContext(CardTapContext);
  const latest = useRef(take);
  latest.current = take;
  useEffect(() => (active ? registry.register((m) => latest.current(m)) : undefined), [registry, active]);
}
