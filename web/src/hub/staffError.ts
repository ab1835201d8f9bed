// What went wrong with a call made with a person's own session, as the
// screens tell it: no answer, no (valid) session, not allowed, or anything else.
import { ApiError, OfflineError } from './call';
import type { StaffCalls } from './staffCalls';

export type StaffCallError = 'offline' | 'session' | 'forbidden' | 'other';

export function staffCallError(error: unknown): StaffCallError {
  if (error instanceof OfflineError) return 'offline';
  if (error instanceof ApiError && error.status === 401) return 'session';
  if (error instanceof ApiError && error.status === 403) return 'forbidden';
  return 'other';
}

// The glossary key of each error; a screen names its own text for "no answer".
export const staffCallText = (error: StaffCallError, offline: string): string =>
  ({ offline, session: 'shiftNeedsSession', forbidden: 'shiftForbidden', other: 'serverUnreachable' })[error];

export type StaffOutcome<T> = { ok: true; value: T } | { ok: false; error: StaffCallError };

// One call with the person's own session (a GET without a body, else a POST);
// the answer read by `read`, or why there is none.
export async function askAsStaff<T>(
  calls: StaffCalls,
  employeeId: string,
  path: string,
  body: unknown,
  read: (answer: unknown) => T,
): Promise<StaffOutcome<T>> {
  const session = await calls.sessionFor(employeeId).catch(() => null);
  if (!session) return { ok: false, error: 'session' };
  try {
    const answer = await calls.call<unknown>(path, {
      method: body === undefined ? 'GET' : 'POST',
      auth: { staff: session },
      ...(body === undefined ? {} : { body }),
    });
    return { ok: true, value: read(answer) };
  } catch (error) {
    return { ok: false, error: staffCallError(error) };
  }
}
