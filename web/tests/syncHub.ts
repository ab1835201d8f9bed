// A hub the sync tests control at the HTTP level: answers by method and path
// prefix, records every request, and is unreachable for anything it has no
// answer for.
import type { Transport, TransportResponse } from '../src/hub/call';

export interface HubRequest {
  method: string;
  url: string;
  path: string; // path and query
  headers: Record<string, string>;
  body: unknown;
}

export interface HubAnswer {
  status?: number;
  statusText?: string;
  body?: unknown;
  text?: string;
}

type Answer = HubAnswer | Error | ((request: HubRequest) => HubAnswer | Error | Promise<HubAnswer | Error>);

interface Route {
  method: string;
  prefix: string;
  answer: Answer;
}

export class SyncHub {
  readonly requests: HubRequest[] = [];
  private readonly onceRoutes: Route[] = [];
  private readonly routes: Route[] = [];

  // Answers every matching request; a later route wins over an earlier one.
  on(method: string, prefix: string, answer: Answer): this {
    this.routes.unshift({ method, prefix, answer });
    return this;
  }

  // Answers the next matching request, before any `on` route.
  once(method: string, prefix: string, answer: Answer): this {
    this.onceRoutes.push({ method, prefix, answer });
    return this;
  }

  sent(method: string, prefix: string): HubRequest[] {
    return this.requests.filter((r) => r.method === method && r.path.startsWith(prefix));
  }

  readonly transport: Transport = async (url, request) => {
    const u = new URL(url);
    const recorded: HubRequest = {
      method: request.method,
      url,
      path: u.pathname + u.search,
      headers: request.headers,
      body: request.body === undefined ? undefined : JSON.parse(request.body),
    };
    this.requests.push(recorded);
    const matches = (r: Route) => r.method === recorded.method && recorded.path.startsWith(r.prefix);
    const onceAt = this.onceRoutes.findIndex(matches);
    const route = onceAt >= 0 ? this.onceRoutes.splice(onceAt, 1)[0] : this.routes.find(matches);
    if (!route) throw new TypeError('fetch failed');
    const answer = typeof route.answer === 'function' ? await route.answer(recorded) : route.answer;
    if (answer instanceof Error) throw answer;
    const text = answer.text ?? (answer.body === undefined ? '' : JSON.stringify(answer.body));
    const response: TransportResponse = {
      status: answer.status ?? 200,
      statusText: answer.statusText ?? '',
      text: async () => text,
    };
    return response;
  };
}

export const hubError = (status: number, code: string, message = ''): HubAnswer => ({
  status,
  body: { error: { code, message } },
});
