// The page's diagnostic log: inside the host, the host's log file through
// `app_log`; in a plain browser, the browser's console. Fire and forget: the
// caller never waits and a failure is swallowed. Callers pass safe text only
// (counts, codes, safe descriptions), never a PIN, token, key, card
// identifier or response body.
import type { LogSink } from '../hub/logSink';
import { type HostBridge, hostBridge } from './bridge';
import { COMMANDS } from './commands';

export type ConsoleLike = Pick<Console, 'info' | 'warn' | 'error'>;

export function pageLog(bridge: HostBridge | null = hostBridge(), out: ConsoleLike = console): LogSink {
  if (bridge) {
    return (level, line) => {
      try {
        bridge.invoke(COMMANDS.appLog, { level, line }).catch(() => {});
      } catch {
        // Logging never fails anywhere.
      }
    };
  }
  return (level, line) => out[level](`[kavrol] ${line}`);
}
