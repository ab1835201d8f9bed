// Telling the hub a table is clean: a direct call with the person's own
// session (not through the queue, so a refusal is seen at once), answered by
// nothing or by the text key of what went wrong.
import { ApiError, OfflineError } from '../hub/call';
import type { StaffCalls } from '../hub/staffCalls';

export type TableStateFailure = 'serverUnreachable' | 'shiftNeedsSession' | 'tableStateFailed';

export type TableStateDeps = StaffCalls;

export async function markCleanAtHub(
  deps: TableStateDeps,
  employeeId: string,
  tableId: string,
): Promise<TableStateFailure | null> {
  const session = await deps.sessionFor(employeeId).catch(() => null);
  if (!session) return 'shiftNeedsSession';
  try {
    await deps.call(`/tables/${encodeURIComponent(tableId)}/state`, {
      method: 'PATCH',
      auth: { staff: session },
      body: { dirty: false },
    });
    return null;
  } catch (error) {
    if (error instanceof OfflineError) return 'serverUnreachable';
    if (error instanceof ApiError && error.status === 401) return 'shiftNeedsSession';
    return 'tableStateFailed';
  }
}
