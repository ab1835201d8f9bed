// Asking the manager's phone from an approval prompt: the waiting state with
// its countdown, withdrawn when the prompt closes, and the message left when
// the request ended without a token (the prompt stays open for a PIN).
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ApprovalGate, RemoteAsking, SubmitRequest } from './approvalGate';
import { type RemoteMessage, messageOf } from './remoteRules';

export type RemoteState =
  | { kind: 'idle' }
  | { kind: 'starting' }
  | { kind: 'waiting'; expiresAt: number }
  | { kind: 'ended'; message: RemoteMessage };

export interface RemoteAsk {
  state: RemoteState;
  // Milliseconds left while waiting.
  left: number;
  ask(): void;
  cancel(): void;
  // Forgets the last message (a key was pressed).
  clear(): void;
}

export function useRemoteAsk(gate: ApprovalGate | null, request: () => Omit<SubmitRequest, 'pin'>): RemoteAsk {
  const [state, setState] = useState<RemoteState>({ kind: 'idle' });
  const [now, setNow] = useState(Date.now);
  const asking = useRef<RemoteAsking | null>(null);
  const open = useRef(true);
  useEffect(
    () => () => {
      open.current = false;
      asking.current?.cancel();
    },
    [],
  );
  const waiting = state.kind === 'waiting';
  useEffect(() => {
    if (!waiting) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [waiting]);

  const end = (message: RemoteMessage) => {
    asking.current = null;
    if (open.current) setState(message ? { kind: 'ended', message } : { kind: 'idle' });
  };

  async function run() {
    if (!gate) return;
    setState({ kind: 'starting' });
    const started = await gate.ask(request()).catch(() => ({ failure: 'failed' as const }));
    if (started === null) return end(null);
    if (!('done' in started)) return end(messageOf(started));
    if (!open.current) return started.cancel();
    asking.current = started;
    setNow(Date.now());
    setState({ kind: 'waiting', expiresAt: started.expiresAt });
    const done = await started.done.catch(() => ({ failure: 'failed' as const }));
    end(done === 'ok' ? null : messageOf(done));
  }

  return {
    state,
    left: waiting ? state.expiresAt - now : 0,
    ask: () => void run(),
    cancel: () => asking.current?.cancel(),
    clear: () => state.kind === 'ended' && setState({ kind: 'idle' }),
  };
}
