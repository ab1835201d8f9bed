import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ApiError,
  OfflineError,
  attemptFor,
  call,
  describeCause,
  worthRetrying,
  type Transport,
} from '../src/hub/call';
import { deltaPath, fillPath, pullPath } from '../src/hub/endpoints';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';
import { SyncHub, hubError } from './syncHub';

useCore();

describe('sync rules through the wasm module', () => {
  for (const c of caseTable('sync.json')) it(caseName(c), () => expectCase(c));
});

async function failure(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error('expected a failure');
}

describe('call', () => {
  it('joins a base ending in "/" with one "/" and sends the headers', async () => {
    const hub = new SyncHub().on('POST', '/sync/snapshot', { body: { ok: 1 } });
    const answer = await call('http://hub.local:3000//', '/sync/snapshot?scope=pos', {
      method: 'POST',
      auth: { device: 'dev-token' },
      body: { a: 1 },
      headers: { 'X-Clock-Offset': '12' },
      transport: hub.transport,
    });
    expect(answer).toEqual({ ok: 1 });
    const [sent] = hub.requests;
    expect(sent.url).toBe('http://hub.local:3000/sync/snapshot?scope=pos');
    expect(sent.headers).toEqual({
      accept: 'application/json',
      'X-Clock-Offset': '12',
      'content-type': 'application/json',
      authorization: 'Device dev-token',
    });
    expect(sent.body).toEqual({ a: 1 });
  });

  it('sends a staff session as Bearer and no content type without a body', async () => {
    const hub = new SyncHub().on('GET', '/shifts/current', { body: null });
    await call('http://hub', '/shifts/current', { auth: { staff: 'acc' }, transport: hub.transport });
    expect(hub.requests[0].headers).toEqual({ accept: 'application/json', authorization: 'Bearer acc' });
  });

  it('answers null for an empty 200 body', async () => {
    const hub = new SyncHub().on('GET', '/x', { status: 200, text: '' });
    expect(await call('http://hub', '/x', { transport: hub.transport })).toBeNull();
  });

  it('classifies answers: offline, hub errors, proxy pages', async () => {
    const table: {
      answer: { status: number; text: string; statusText?: string };
      offline?: true;
      code?: string;
      message?: string;
    }[] = [
      { answer: { status: 503, text: '<html>down</html>' }, offline: true },
      { answer: { status: 504, text: '' }, offline: true },
      {
        answer: { status: 400, text: '<html>bad</html>', statusText: 'Bad Request' },
        code: 'HTTP_400',
        message: 'Bad Request',
      },
      { answer: { status: 200, text: '<html>portal</html>' }, code: 'BAD_RESPONSE', message: 'JSON emas (19 belgi)' },
      {
        answer: { status: 409, text: JSON.stringify(hubError(409, 'CURSOR_AHEAD', 'kursor oldinda').body) },
        code: 'CURSOR_AHEAD',
        message: 'kursor oldinda',
      },
    ];
    for (const row of table) {
      const hub = new SyncHub().on('GET', '/x', row.answer);
      const error = await failure(call('http://hub', '/x', { transport: hub.transport }));
      if (row.offline) {
        expect(error).toBeInstanceOf(OfflineError);
        expect((error as Error).message).toBe('server bilan aloqa yoʻq');
      } else {
        expect(error).toBeInstanceOf(ApiError);
        expect(error).toMatchObject({
          name: 'ApiError',
          status: row.answer.status,
          code: row.code,
          message: row.message,
        });
      }
    }
  });

  it('keeps the details of a hub error', async () => {
    const hub = new SyncHub().on('POST', '/day-close', {
      status: 422,
      body: { error: { code: 'OPEN_CHECKS', message: 'ochiq cheklar', details: { checks: ['c1'] } } },
    });
    const error = await failure(
      call('http://hub', '/day-close/2026-01-01/request', { method: 'POST', transport: hub.transport }),
    );
    expect(error).toMatchObject({ code: 'OPEN_CHECKS', details: { checks: ['c1'] } });
  });

  it('turns a refused connection into OfflineError with its cause', async () => {
    const hub = new SyncHub();
    const error = await failure(call('http://hub', '/x', { transport: hub.transport }));
    expect(error).toBeInstanceOf(OfflineError);
    expect(describeCause(error)).toBe('OfflineError: server bilan aloqa yoʻq ← TypeError: fetch failed');
  });

  it('reports a body lost after the headers as BODY_READ', async () => {
    const transport: Transport = async () => ({
      status: 200,
      statusText: 'OK',
      text: () => Promise.reject(new TypeError('terminated')),
    });
    const error = await failure(call('http://hub', '/x', { transport }));
    expect(error).toMatchObject({
      name: 'ApiError',
      status: 200,
      code: 'BODY_READ',
      message: 'javob tanasi oʻqilmadi: TypeError: terminated',
    });
  });

  describe('time-out', () => {
    afterEach(() => {
      vi.useRealTimers();
    });

    it('aborts after 10 s by default and counts as offline', async () => {
      vi.useFakeTimers();
      let signal: AbortSignal | undefined;
      const transport: Transport = (_url, request) =>
        new Promise((_resolve, reject) => {
          signal = request.signal;
          request.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        });
      const pending = failure(call('http://hub', '/x', { transport }));
      await vi.advanceTimersByTimeAsync(9_999);
      expect(signal?.aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      const error = await pending;
      expect(error).toBeInstanceOf(OfflineError);
      expect(describeCause(error)).toBe('OfflineError: server bilan aloqa yoʻq ← AbortError: aborted');
    });
  });
});

describe('describeCause', () => {
  it('keeps only the position of a JSON parse error that quotes the answer', () => {
    let parseError: unknown;
    try {
      JSON.parse('{"token":"sekret-abc" oops}');
    } catch (error) {
      parseError = error;
    }
    const text = describeCause(parseError);
    expect(text).toMatch(/^SyntaxError(: position \d+)?$/);
    expect(text).not.toContain('sekret');
  });

  it('cuts a long cause chain at 240 characters and follows a loop once', () => {
    const inner = new Error('y'.repeat(200));
    const outer = new Error('x'.repeat(200), { cause: inner });
    expect(describeCause(outer)).toHaveLength(240);
    const a = new Error('a');
    const b = new Error('b', { cause: a });
    (a as { cause?: unknown }).cause = b;
    expect(describeCause(a)).toBe('Error: a ← Error: b');
  });

  it('describes values that are not errors by their kind', () => {
    expect(describeCause('disk full')).toBe('string: disk full');
    expect(describeCause(undefined)).toBe('undefined: undefined');
    expect(describeCause({ code: 1 })).toBe('object: [object Object]');
  });
});

describe('worthRetrying', () => {
  it('retries offline, 5xx and 401, nothing else', () => {
    expect(worthRetrying(new OfflineError())).toBe(true);
    expect(worthRetrying(new ApiError(502, 'EDGE_OFFLINE', ''))).toBe(true);
    expect(worthRetrying(new ApiError(401, 'UNAUTHENTICATED', ''))).toBe(true);
    expect(worthRetrying(new ApiError(403, 'DEVICE_REVOKED', ''))).toBe(false);
    expect(worthRetrying(new ApiError(404, 'NOT_FOUND', ''))).toBe(false);
    expect(worthRetrying(new Error('bug'))).toBe(false);
  });
});

describe('attemptFor', () => {
  it('reuses the identifier for the same body and makes a new one for a changed body', () => {
    let n = 0;
    const make = () => `id-${++n}`;
    const first = attemptFor(null, { amount: 5_000_00 }, make);
    const again = attemptFor(first, { amount: 5_000_00 }, make);
    const changed = attemptFor(again, { amount: 6_000_00 }, make);
    expect(again.id).toBe(first.id);
    expect(changed.id).not.toBe(first.id);
    expect(attemptFor(null, { a: 1 }).id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7/);
  });
});

describe('endpoints', () => {
  it('builds the pull and delta paths with the stream when known', () => {
    expect(pullPath(41)).toBe('/sync/events?since_seq=41&limit=1000&aggregate_types=order,check,payment,table');
    expect(pullPath(41, 'hub/1')).toBe(
      '/sync/events?since_seq=41&limit=1000&aggregate_types=order,check,payment,table&stream_id=hub%2F1',
    );
    expect(deltaPath(7, 's1')).toBe('/sync/delta?since=7&stream_id=s1');
    expect(fillPath('/orders/{id}', { id: 'a b/c' })).toBe('/orders/a%20b%2Fc');
    expect(() => fillPath('/orders/{id}', {})).toThrow('path parameter missing: id');
  });
});
