// The command bridge to the native host. One call: a command name from the
// COMMANDS table and one object of camelCase arguments; the answer is the
// command's result (sent by the host as JSON text), or a rejection whose message
// is the host's failure text.
import type { CommandName } from './commands';

export type HostArgs = Record<string, unknown>;

export interface HostBridge {
  invoke<T = unknown>(command: CommandName, args?: HostArgs): Promise<T>;
  // The same call answering the result's JSON text as the host sent it, for a
  // result that goes on to the core unread.
  invokeJson(command: CommandName, args?: HostArgs): Promise<string>;
}

interface ScriptMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

type WebKitWindow = { webkit?: { messageHandlers?: Record<string, ScriptMessageHandler | undefined> } };

// The name under which the host registers its message handler.
const HANDLER = 'kavrol';

function handler(): ScriptMessageHandler | undefined {
  return (globalThis as unknown as WebKitWindow).webkit?.messageHandlers?.[HANDLER];
}

// The host's bridge when the page runs inside kavrol-pos, otherwise null.
export function hostBridge(): HostBridge | null {
  const h = handler();
  if (!h) return null;
  const invokeJson = async (command: CommandName, args: HostArgs = {}): Promise<string> => {
    let answer: unknown;
    try {
      answer = await h.postMessage({ cmd: command, args });
    } catch (err) {
      // The host's failure text is the whole message: keep it as it is.
      throw new Error(err instanceof Error ? err.message : String(err), { cause: err });
    }
    // The result arrives as JSON text.
    if (typeof answer !== 'string') throw new Error(`${command}: the host answered ${typeof answer}, not JSON text`);
    return answer;
  };
  return {
    invokeJson,
    invoke: async <T>(command: CommandName, args?: HostArgs): Promise<T> =>
      JSON.parse(await invokeJson(command, args)) as T,
  };
}
