// A hub for the device tests: answers by method and path, records every
// request, and fails like the real client does (errors named "ApiError" with
// status and code, or "OfflineError").
import type { HubCall, HubCallOptions } from '../src/device/hubCall';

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

  readonly call: HubCall = async (base, path, options = {}) => {
    const method = options.method ?? 'GET';
    const request = { base, method, path, options };
    this.requests.push(request);
    const answers = this.routes.get(`${method} ${path}`);
    if (!answers || answers.length === 0) throw new FakeApiError(404, 'NOT_FOUND');
    const next = answers.length > 1 ? answers.shift() : answers[0];
    const value = typeof next === 'function' ? (next as (r: Request) => unknown)(request) : next;
    if (value instanceof Error) throw value;
    return value;
  };
}
