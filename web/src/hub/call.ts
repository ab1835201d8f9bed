// Every request to the hub goes through `call`: the address rule, the
// authentication header, the time-out and, above all, the two kinds of
// failure. OfflineError: no usable answer (an expected state of an
// offline-first terminal). ApiError: the hub answered with an error code.
// What an answer means is the core's rule; this file sends and reads.
import { callCore } from '../core/core';
import { uuidv7 } from '../core/ids';
import type { Method } from './endpoints';

export const DEFAULT_TIMEOUT_MS = 10_000;
export const OFFLINE_MESSAGE = 'server bilan aloqa yoʻq';

export class OfflineError extends Error {
  constructor(cause?: unknown) {
    super(OFFLINE_MESSAGE, { cause });
    this.name = 'OfflineError';
  }
}

export class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details?: Record<string, unknown>,
    cause?: unknown,
  ) {
    super(message, cause === undefined ? undefined : { cause });
    this.name = 'ApiError';
  }
}

// The push transport of an unlinked device, and a push without a signed-in
// person: nothing is sent, the events wait in the queue.
export class NoServerError extends Error {
  constructor() {
    super('Server manzili berilmagan — eventlar lokal navbatda saqlanmoqda');
    this.name = 'NoServerError';
  }
}

export class NoSessionError extends Error {
  constructor() {
    super('xodim seansi yoʻq — eventlar navbatda kutadi');
    this.name = 'NoSessionError';
  }
}

export type Auth = { device: string } | { staff: string };

// What a transport answers: enough of a fetch Response.
export interface TransportResponse {
  status: number;
  statusText: string;
  text(): Promise<string>;
}

export interface TransportRequest {
  method: Method;
  headers: Record<string, string>;
  body?: string;
  signal: AbortSignal;
}

export type Transport = (url: string, request: TransportRequest) => Promise<TransportResponse>;

export const fetchTransport: Transport = (url, request) => fetch(url, request);

export interface CallOptions {
  method?: Method;
  auth?: Auth;
  body?: unknown;
  headers?: Record<string, string>;
  timeoutMs?: number;
  transport?: Transport;
}

export function authorization(auth: Auth): string {
  return 'device' in auth ? `Device ${auth.device}` : `Bearer ${auth.staff}`;
}

export function joinUrl(base: string, path: string): string {
  return base.replace(/\/+$/, '') + path;
}

type Classified =
  | { kind: 'ok'; value: unknown }
  | { kind: 'offline' }
  | { kind: 'api'; status: number; code: string; message: string; details?: Record<string, unknown> };

export async function call<T = unknown>(base: string, path: string, options: CallOptions = {}): Promise<T> {
  const headers: Record<string, string> = { accept: 'application/json', ...options.headers };
  if (options.body !== undefined) headers['content-type'] = 'application/json';
  if (options.auth) headers.authorization = authorization(options.auth);
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  try {
    let response: TransportResponse;
    try {
      response = await (options.transport ?? fetchTransport)(joinUrl(base, path), {
        method: options.method ?? 'GET',
        headers,
        body: options.body === undefined ? undefined : JSON.stringify(options.body),
        signal: controller.signal,
      });
    } catch (error) {
      throw new OfflineError(error);
    }
    let text: string;
    try {
      text = await response.text();
    } catch (error) {
      throw new ApiError(
        response.status,
        'BODY_READ',
        `javob tanasi oʻqilmadi: ${describeCause(error)}`,
        undefined,
        error,
      );
    }
    const answer = callCore<Classified>('classifyAnswer', [response.status, response.statusText ?? '', text]);
    if (answer.kind === 'ok') return answer.value as T;
    if (answer.kind === 'offline') throw new OfflineError(new Error(`HTTP ${response.status}`));
    throw new ApiError(answer.status, answer.code, answer.message, answer.details);
  } finally {
    clearTimeout(timer);
  }
}

// ---- Failures as the rules see them ----------------------------------------------

export type HubFailure =
  | { kind: 'offline' }
  | { kind: 'api'; status: number; code: string; message: string }
  | { kind: 'no-server' }
  | { kind: 'no-session' }
  | { kind: 'other' };

export function failureOf(error: unknown): HubFailure {
  if (error instanceof OfflineError) return { kind: 'offline' };
  if (error instanceof ApiError) return { kind: 'api', status: error.status, code: error.code, message: error.message };
  if (error instanceof NoServerError) return { kind: 'no-server' };
  if (error instanceof NoSessionError) return { kind: 'no-session' };
  return { kind: 'other' };
}

// Levels of an error chain, for the core's description rule. A chain that
// loops is followed once.
const MAX_CAUSES = 8;

function textForm(value: unknown): string {
  try {
    return String(value);
  } catch {
    return '';
  }
}

function causeLevels(error: unknown): { name: string; message: string; jsonSyntax: boolean }[] {
  const levels = [];
  const seen = new Set<unknown>();
  let current: unknown = error;
  while (levels.length < MAX_CAUSES && !seen.has(current)) {
    seen.add(current);
    const object =
      typeof current === 'object' && current !== null
        ? (current as { name?: unknown; message?: unknown; cause?: unknown })
        : null;
    const name = typeof object?.name === 'string' && object.name ? object.name : typeof current;
    const message = typeof object?.message === 'string' ? object.message : textForm(current);
    levels.push({ name, message, jsonSyntax: current instanceof SyntaxError });
    if (!object || object.cause === undefined) break;
    current = object.cause;
  }
  return levels;
}

// The one safe text of an error for logs and "Details" lines: never a body,
// token or key.
export const describeCause = (error: unknown): string => callCore('describeCause', [causeLevels(error)]);

// Offline, a 5xx answer, or 401 (the session is renewed by the link).
export const worthRetrying = (error: unknown): boolean => callCore('worthRetrying', [failureOf(error)]);

// ---- One identifier per action -------------------------------------------------------

export interface Attempt {
  sig: string;
  id: string;
}

// Pressing again with the same body repeats the action: same identifier. A
// changed body is another action.
export function attemptFor(
  previous: Attempt | null | undefined,
  body: unknown,
  makeId: () => string = () => uuidv7(),
): Attempt {
  const sig = JSON.stringify(body) ?? '';
  if (previous && previous.sig === sig) return previous;
  return { sig, id: makeId() };
}
