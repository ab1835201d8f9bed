// Calls to the hub made with a person's own session, not the one the link
// pushes with: each port takes the session of the person it acts for.
import type { CallOptions } from './call';

export interface StaffCalls {
  // The person's own valid session, or null.
  sessionFor(employeeId: string): Promise<string | null>;
  call<T>(path: string, options: CallOptions): Promise<T>;
}
