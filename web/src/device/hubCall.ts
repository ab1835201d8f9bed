// The part of the hub client that linking and sign-in use: one request
// function, and the two kinds of failure told apart by name ("ApiError" with
// the hub's status and code; anything else counts as no answer).
export type HubAuth = { device: string } | { staff: string };

export interface HubCallOptions {
  method?: 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';
  auth?: HubAuth;
  body?: unknown;
  headers?: Record<string, string>;
  timeoutMs?: number;
}

export type HubCall = (base: string, path: string, options?: HubCallOptions) => Promise<unknown>;

// The hub answered with an error: its status and code. Status 0 and no code
// when there was no usable answer.
export function hubRefusal(error: unknown): { status: number; code: string | null } {
  const e = error as { name?: unknown; status?: unknown; code?: unknown } | null;
  if (e && e.name === 'ApiError' && typeof e.status === 'number') {
    return { status: e.status, code: typeof e.code === 'string' ? e.code : null };
  }
  return { status: 0, code: null };
}
