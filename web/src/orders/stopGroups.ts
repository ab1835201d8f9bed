// The stop-groups screen's way to the hub: online only, with the acting
// person's own session; after a change the menu is read again at once so the
// dish cards grey out without waiting for the next cycle.
import type { StopGroupList } from '../core/stopGroups';
import type { StaffCalls } from '../hub/staffCalls';
import { type StaffCallError, askAsStaff } from '../hub/staffError';

export type StopGroupError = StaffCallError;
export type StopGroupOutcome<T> = { ok: true; value: T } | { ok: false; error: StopGroupError };

export interface StopGroupsPort {
  allowed(employeeId: string): boolean;
  list(employeeId: string): Promise<StopGroupOutcome<StopGroupList>>;
  stop(
    employeeId: string,
    groupId: string,
    change: { until: string | null; note?: string },
  ): Promise<StopGroupOutcome<null>>;
  // The number of dishes another reason still holds.
  resume(employeeId: string, groupId: string): Promise<StopGroupOutcome<number>>;
}

// What the screen says for each error, as glossary keys.
export const STOP_GROUP_ERROR_TEXT: Record<StopGroupError, string> = {
  offline: 'cashMovementOnline',
  session: 'shiftNeedsSession',
  forbidden: 'shiftForbidden',
  other: 'serverUnreachable',
};

// A note is sent trimmed and cut short; one of spaces only is not sent.
export const NOTE_MAX = 80;
export const noteOf = (text: string): string | undefined => text.trim().slice(0, NOTE_MAX) || undefined;

export interface StopGroupsDeps extends StaffCalls {
  allowed(employeeId: string): boolean;
  refresh(): Promise<void>;
}

export function stopGroupsPort(deps: StopGroupsDeps): StopGroupsPort {
  const ask = <T>(employeeId: string, path: string, body: unknown, read: (answer: unknown) => T) =>
    askAsStaff(deps, employeeId, path, body, read);
  // The menu follows a change; a failed refresh leaves it to the next cycle.
  const refreshed = async <T>(outcome: StopGroupOutcome<T>) => {
    if (outcome.ok) await deps.refresh().catch(() => {});
    return outcome;
  };
  const groupPath = (id: string, action: string) => `/menu/stop-groups/${encodeURIComponent(id)}/${action}`;
  return {
    allowed: deps.allowed,
    list: (employeeId) => ask(employeeId, '/menu/stop-groups', undefined, listOf),
    stop: async (employeeId, groupId, change) =>
      refreshed(await ask(employeeId, groupPath(groupId, 'stop'), change, () => null)),
    resume: async (employeeId, groupId) =>
      refreshed(
        await ask(employeeId, groupPath(groupId, 'resume'), {}, (answer) => {
          const still = (answer as { still_stopped?: unknown } | null)?.still_stopped;
          return Array.isArray(still) ? still.length : 0;
        }),
      ),
  };
}

// The hub's list, read without trusting its shape: rows that are not groups are left out.
function listOf(answer: unknown): StopGroupList {
  const a = (answer ?? {}) as { groups?: unknown; business_day_end?: unknown };
  const groups = Array.isArray(a.groups)
    ? (a.groups.filter(
        (g) => typeof g === 'object' && g !== null && typeof (g as { id?: unknown }).id === 'string',
      ) as StopGroupList['groups'])
    : [];
  return {
    groups: groups.map((g) => ({ ...g, items: Array.isArray(g.items) ? g.items : [] })),
    ...(typeof a.business_day_end === 'string' ? { business_day_end: a.business_day_end } : {}),
  };
}
