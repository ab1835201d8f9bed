// The toast: one line at a time for a few seconds; a new one replaces the
// line on screen and starts its time again.
export const TOAST_MS = 4000;

export interface Toaster {
  show(text: string): void;
  subscribe(listener: (text: string | null) => void): () => void;
}

export function toaster(
  timers: { set: typeof setTimeout; clear: typeof clearTimeout } = {
    set: setTimeout,
    clear: clearTimeout,
  },
): Toaster {
  const listeners = new Set<(text: string | null) => void>();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const tell = (text: string | null) => {
    for (const listener of listeners) listener(text);
  };
  return {
    show(text) {
      if (timer !== undefined) timers.clear(timer);
      tell(text);
      timer = timers.set(() => {
        timer = undefined;
        tell(null);
      }, TOAST_MS);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
