// Events the native host sends to the page. The host calls one function on
// the window with the event's name and payload; listeners subscribe by name.
// In a plain browser nobody calls it and no event ever arrives.
export const HOST_EVENT_RECEIVER = '__kavrolHostEvent';

export type HostEventListener = (payload: unknown) => void;

type ReceiverWindow = Record<string, unknown>;

const listeners = new Map<string, Set<HostEventListener>>();

function deliver(name: unknown, payload: unknown): void {
  if (typeof name !== 'string') return;
  for (const listener of [...(listeners.get(name) ?? [])]) {
    try {
      listener(payload);
    } catch {
      // One listener's fault never keeps the event from the others.
    }
  }
}

// Puts the receiver on the window once; later calls keep the first.
export function installHostEvents(target: object = globalThis): void {
  const w = target as ReceiverWindow;
  if (w[HOST_EVENT_RECEIVER] === deliver) return;
  w[HOST_EVENT_RECEIVER] = deliver;
}

export function onHostEvent(name: string, listener: HostEventListener): () => void {
  installHostEvents();
  const set = listeners.get(name) ?? new Set<HostEventListener>();
  listeners.set(name, set);
  set.add(listener);
  return () => {
    set.delete(listener);
  };
}
