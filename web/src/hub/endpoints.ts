// The hub's HTTP endpoints as data: method, path (path parameters in braces,
// URL-encoded by the caller), and the authentication each one takes. The
// bodies belong to the screens and services that call them.
export type EndpointAuth = 'none' | 'device' | 'staff' | 'staff-or-device';
export type Method = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';

export interface Endpoint {
  methods: readonly Method[];
  path: string;
  auth: EndpointAuth;
  timeoutMs?: number;
}

const e = (methods: Method[], path: string, auth: EndpointAuth, timeoutMs?: number): Endpoint =>
  timeoutMs === undefined ? { methods, path, auth } : { methods, path, auth, timeoutMs };

export const SNAPSHOT_TIMEOUT_MS = 30_000;

export const ENDPOINTS: readonly Endpoint[] = [
  e(['POST'], '/devices/enroll', 'none'),
  e(['POST'], '/devices/enroll-request', 'none'),
  e(['GET', 'DELETE'], '/devices/enroll-request/{request_id}?poll_token={poll_token}', 'none'),
  e(['POST'], '/auth/pin', 'device'),
  e(['POST'], '/auth/refresh', 'device'),
  e(['POST'], '/auth/card', 'device'),
  e(['POST'], '/auth/authorize', 'staff-or-device'),
  e(['POST'], '/auth/authorize-requests', 'staff'),
  e(['GET', 'DELETE'], '/auth/authorize-requests/{id}', 'staff'),
  e(['POST'], '/auth/authorize-requests/{id}/claim', 'staff'),
  e(['GET'], '/sync/snapshot?scope=pos', 'device', SNAPSHOT_TIMEOUT_MS),
  e(['GET'], '/sync/events?since_seq={cursor}&limit=1000&aggregate_types=order,check,payment,table', 'device'),
  e(['POST'], '/sync/events', 'staff'),
  e(['GET'], '/sync/delta?since={version}', 'device'),
  e(['PUT'], '/ui-help/me', 'staff'),
  e(['PATCH'], '/tables/{id}/state', 'staff'),
  e(['GET'], '/shifts/current', 'staff'),
  e(['POST'], '/shifts/open', 'staff'),
  e(['POST'], '/shifts/close', 'staff'),
  e(['GET', 'PUT'], '/shifts/{shift_id}/terminal-report', 'staff'),
  e(['GET'], '/shifts/x-report', 'staff'),
  e(['POST'], '/shifts/x-report/print', 'staff'),
  e(['POST'], '/checks/{id}/reprint', 'staff'),
  e(['GET'], '/locations/current', 'staff'),
  e(['GET'], '/day-close/{day}/summary', 'staff'),
  e(['POST'], '/day-close/{day}/request', 'staff'),
  e(['GET'], '/orders?status={status}', 'staff'),
  e(['GET'], '/orders/{id}', 'staff'),
  e(['POST'], '/checks/{id}/refund-preview', 'staff'),
  e(['POST'], '/checks/{id}/validate-payment', 'staff'),
  e(['GET'], '/fiscal/queue?status={status}', 'staff'),
  e(['POST'], '/fiscal/{id}/manual', 'staff'),
  e(['POST'], '/print-jobs', 'staff-or-device'),
  e(['GET'], '/print-jobs', 'staff'),
  e(['POST'], '/print-jobs/{id}/{action}', 'staff'),
  e(['GET'], '/print-jobs/stuck', 'staff'),
  e(['POST'], '/print-jobs/{id}/claim-local', 'staff-or-device'),
  e(['POST'], '/print-jobs/{id}/local-result', 'staff-or-device'),
  e(['GET'], '/print-jobs/pending', 'device'),
  e(['GET'], '/print/relay/status', 'staff'),
  e(['GET'], '/accounts', 'staff'),
  e(['POST'], '/cash/movements', 'staff'),
  e(['GET'], '/money/purchaser-advances/options', 'staff'),
  e(['POST'], '/money/purchaser-advances', 'staff'),
  e(['GET'], '/payroll/cash-desk/staff', 'staff'),
  e(['GET'], '/payroll/cash-desk/staff/{id}/card?day={day}', 'staff'),
  e(['POST'], '/payroll/advances', 'staff'),
  e(['POST'], '/payroll/cash-desk/payments', 'staff'),
  e(['GET'], '/expense-categories', 'staff'),
  e(['GET', 'POST'], '/expenses', 'staff'),
  e(['POST'], '/staff-cards', 'staff'),
  e(['POST'], '/staff-cards/{id}/revoke', 'staff'),
  e(['POST'], '/menu/items/{id}/stop', 'staff'),
  e(['POST'], '/menu/items/{id}/resume', 'staff'),
  e(['GET'], '/menu/stop-groups', 'staff'),
  e(['POST'], '/menu/stop-groups/{id}/stop', 'staff'),
  e(['POST'], '/menu/stop-groups/{id}/resume', 'staff'),
  e(['POST'], '/devices/{id}/training', 'staff'),
  e(['POST'], '/attendance/clock', 'staff'),
  e(['GET'], '/attendance?from={from}&to={to}', 'staff'),
  e(['POST', 'GET'], '/inventory/counts', 'staff'),
  e(['GET'], '/inventory/counts/{id}', 'staff'),
  e(['POST'], '/inventory/counts/{id}/lines', 'staff'),
  e(['POST'], '/inventory/counts/{id}/post', 'staff'),
  e(['GET'], '/reservations?date={date}', 'staff'),
  e(['POST'], '/reservations', 'staff'),
  e(['POST'], '/reservations/{id}/{action}', 'staff'),
  e(['GET'], '/reservations/availability?date={date}&party_size={n}', 'staff'),
  e(['GET'], '/guests/lookup?phone={phone}', 'staff'),
  e(['GET'], '/me/inbox?limit=50', 'staff'),
  e(['GET'], '/me/news?all=true', 'staff'),
  e(['POST'], '/me/inbox/{id}/read', 'staff'),
  e(['POST'], '/me/inbox/read-all', 'staff'),
  e(['POST'], '/me/news/{id}/read', 'staff'),
  e(['POST'], '/me/news/read-all', 'staff'),
  e(['GET'], '/staff-meals?status={status}', 'staff'),
  e(['POST'], '/staff-meals/{id}/approve', 'staff'),
  e(['POST'], '/staff-meals/{id}/reject', 'staff'),
];

// Fills a path's parameters, each URL-encoded; a parameter left without a
// value is a programming error.
export function fillPath(path: string, values: Record<string, string | number>): string {
  return path.replace(/\{(\w+)\}/g, (_, name: string) => {
    const value = values[name];
    if (value === undefined) throw new Error(`path parameter missing: ${name}`);
    return encodeURIComponent(String(value));
  });
}

// The paths the event sync uses.
export const SYNC_EVENTS_PATH = '/sync/events';
export const SNAPSHOT_PATH = '/sync/snapshot?scope=pos';
export const REALTIME_PATH = '/ws';

const withStream = (path: string, stream: string | null | undefined): string =>
  stream ? `${path}&stream_id=${encodeURIComponent(stream)}` : path;

export const pullPath = (cursor: number, stream?: string | null): string =>
  withStream(fillPath(ENDPOINTS.find((x) => x.path.startsWith('/sync/events?'))!.path, { cursor }), stream);

export const deltaPath = (version: number, stream?: string | null): string =>
  withStream(fillPath('/sync/delta?since={version}', { version }), stream);
