// A print that did not reach the hub, as the screens tell it: no answer, the
// session, a training document (never printed, not a fault), no receipt
// printer known, or anything else.
import { ApiError, OfflineError, describeCause } from '../hub/call';

export type PrintErrorKind = 'offline' | 'session' | 'training' | 'no-printer' | 'other';

export interface PrintError {
  kind: PrintErrorKind;
  // A safe text for the log.
  detail: string;
}

export const TRAINING_NO_PRINT = 'TRAINING_NO_PRINT';

export function printErrorOf(error: unknown): PrintError {
  const detail = describeCause(error);
  if (error instanceof OfflineError) return { kind: 'offline', detail };
  if (error instanceof ApiError && error.code === TRAINING_NO_PRINT) return { kind: 'training', detail };
  if (error instanceof ApiError && error.status === 401) return { kind: 'session', detail };
  return { kind: 'other', detail };
}
