// The terminal's name on the sign-in screen, such as "LOC01-T02".
import { fullOrderNumber } from '../core/courses';
import type { TerminalInfo } from '../device/snapshotRules';

// The location code and the terminal code joined as on receipts, once the
// terminal code is known (the snapshot's, else the one given at enrollment);
// until then the start-up default.
export function terminalNameOf(info: TerminalInfo | null, enrolledCode: string | undefined, fallback: string): string {
  const code = info?.code || enrolledCode;
  return code ? fullOrderNumber(info?.locationCode, code) : fallback;
}
