// A hub for the device tests behind the real hub client: answers by method and
// path through a fake transport, records every request. A FakeApiError is
// answered as the hub's error body with its status; a FakeOfflineError is a
// request that never gets an answer.
import type { HubCall, HubCallOptions } from '../src/device/hubCall';
import { call, type TransportResponse } from '../src/hub/call';

export class FakeApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
  ) {
    super(`${status} ${code}`);
    this.name = 'ApiError';
  }
}

export class FakeOfflineError extends Error {
  constructor() {
    super('server bilan aloqa yoʻq');
    this.name = 'OfflineError';
  }
}

export interface Request {
  base: string;
  method: string;
  path: string;
  options: HubCallOptions;
}

type Answer = unknown | ((request: Request) => unknown);

export class FakeHub {
  readonly requests: Request[] = [];
  private readonly routes = new Map<string, Answer[]>();

  // Answers for "METHOD /path" in turn; the last one repeats. An Error is thrown.
  on(route: string, ...answers: Answer[]): this {
    this.routes.set(route, answers);
    return this;
  }

  count(route: string): number {
    return this.requests.filter((r) => `${r.method} ${r.path}` === route).length;
  }

  readonly call: HubCall = (base, path, options = {}) =>
    call(base, path, {
      ...options,
      transport: async () => this.answer({ base, method: options.method ?? 'GET', path, options }),
    });

  private answer(request: Request): TransportResponse {
    this.requests.push(request);
    const answers = this.routes.get(`${request.method} ${request.path}`);
    const next =
      !answers || answers.length === 0
        ? new FakeApiError(404, 'NOT_FOUND')
        : answers.length > 1
          ? answers.shift()
          : answers[0];
    const value = typeof next === 'function' ? (next as (r: Request) => unknown)(request) : next;
    if (value instanceof FakeOfflineError) throw value;
    const [status, body] =
      value instanceof FakeApiError
        ? [value.status, { error: { code: value.code, message: value.message } }]
        : [200, value];
    return { status, statusText: '', text: async () => (body === undefined ? '' : JSON.stringify(body)) };
  }
}
