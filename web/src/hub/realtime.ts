// The realtime channel: a Socket.IO connection to the hub that only signals
// "something changed" (never the source of truth: a lost message is covered
// by the next cycle). Signals within 50 ms are merged into one.
import { io } from 'socket.io-client';
import { REALTIME_PATH } from './endpoints';
import type { LogSink } from './logSink';

export const DEBOUNCE_MS = 50;
export const SUBSCRIBE_TIMEOUT_MS = 5_000;
export const RECONNECT_DELAY_MS = 1_000;
export const RECONNECT_DELAY_MAX_MS = 10_000;

// A message of the hub: `seq` is null for facts outside the event log.
export interface RealtimeMessage {
  type: string;
  seq: number | null;
  payload: unknown;
}

export interface RealtimeOptions {
  path: string;
  transports: ['websocket'];
  auth: { device_token: string };
  reconnectionDelay: number;
  reconnectionDelayMax: number;
}

// The part of a Socket.IO client the link uses.
export interface RealtimeSocket {
  // False once the socket no longer reconnects by itself.
  readonly active: boolean;
  on(event: string, listener: (...args: never[]) => void): unknown;
  timeout(ms: number): { emit(event: string, data: unknown, ack: (error: unknown, answer?: unknown) => void): unknown };
  connect(): unknown;
  disconnect(): unknown;
}

export type SocketFactory = (url: string, options: RealtimeOptions) => RealtimeSocket;

export const ioSocketFactory: SocketFactory = (url, options) => io(url, options) as unknown as RealtimeSocket;

// The hub's origin and the channel's path under the hub's base address (a
// base such as "/api" in a browser is taken relative to the page).
export function realtimeAddress(baseUrl: string, pageOrigin?: string): { url: string; path: string } {
  const origin = pageOrigin ?? (typeof location === 'undefined' ? 'http://localhost' : location.origin);
  const url = new URL(baseUrl, origin);
  return { url: url.origin, path: url.pathname.replace(/\/+$/, '') + REALTIME_PATH };
}

export interface RealtimeHandlers {
  // Runs one link cycle.
  signal: () => void;
  message?: (message: RealtimeMessage) => void;
  connection?: (connected: boolean) => void;
  log: LogSink;
}

export interface RealtimeTarget {
  baseUrl: string;
  deviceToken: string;
  deviceId: string;
  locationId: string;
}

function isMessage(value: unknown): value is RealtimeMessage {
  return typeof value === 'object' && value !== null && typeof (value as { type?: unknown }).type === 'string';
}

// Merges signals: the first starts the window, later ones within it ride along.
export function debounced(run: () => void, ms = DEBOUNCE_MS): { signal: () => void; cancel: () => void } {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    signal: () => {
      timer ??= setTimeout(() => {
        timer = null;
        run();
      }, ms);
    },
    cancel: () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}

// The wait before opening the channel again by hand: the first after 1 s, each
// further one twice as long, never more than 10 s.
export function reopenDelayMs(attempt: number): number {
  return Math.min(RECONNECT_DELAY_MS * 2 ** attempt, RECONNECT_DELAY_MAX_MS);
}

function refusalCode(error: unknown): string {
  const data = (error as { data?: { code?: unknown } } | null)?.data;
  return typeof data?.code === 'string' ? data.code : String((error as Error | null)?.message ?? error);
}

export function connectRealtime(
  target: RealtimeTarget,
  handlers: RealtimeHandlers,
  factory: SocketFactory = ioSocketFactory,
): () => void {
  const { url, path } = realtimeAddress(target.baseUrl);
  const socket = factory(url, {
    path,
    transports: ['websocket'],
    auth: { device_token: target.deviceToken },
    reconnectionDelay: RECONNECT_DELAY_MS,
    reconnectionDelayMax: RECONNECT_DELAY_MAX_MS,
  });
  const channels = [`location:${target.locationId}`, `device:${target.deviceId}`];
  // Socket.IO comes back by itself after a lost connection, but not after the
  // hub ended it or refused the handshake (the hub restarting, offline, or not
  // ready yet): the socket is then inactive and is opened again here, on the
  // same growing delay, until it connects or the channel is closed.
  let closed = false;
  let reopenAttempt = 0;
  let reopenTimer: ReturnType<typeof setTimeout> | null = null;
  let refusalLogged = false;
  const reopenLater = () => {
    if (closed || reopenTimer !== null || socket.active) return;
    reopenTimer = setTimeout(() => {
      reopenTimer = null;
      if (!closed && !socket.active) socket.connect();
    }, reopenDelayMs(reopenAttempt++));
  };
  socket.on('connect_error', ((error: unknown) => {
    if (!socket.active && !refusalLogged) {
      refusalLogged = true; // once per outage, not on every try
      handlers.log('warn', `realtime: hub ulanishni rad etdi (${refusalCode(error)}), qayta urinadi`);
    }
    reopenLater();
  }) as (...args: never[]) => void);
  socket.on('connect', () => {
    reopenAttempt = 0;
    refusalLogged = false;
    handlers.connection?.(true);
    // Once subscribed (or after the wait), pull what changed while away.
    socket.timeout(SUBSCRIBE_TIMEOUT_MS).emit('subscribe', { channels }, (error, answer) => {
      const rejected =
        !error && typeof answer === 'object' && answer !== null ? (answer as { rejected?: unknown }).rejected : null;
      if (Array.isArray(rejected)) {
        for (const r of rejected as { channel?: unknown; code?: unknown }[]) {
          handlers.log('warn', `realtime: kanal rad etildi: ${String(r?.channel)} (${String(r?.code)})`);
        }
      }
      handlers.signal();
    });
  });
  socket.on('disconnect', () => {
    handlers.connection?.(false);
    reopenLater();
  });
  socket.on('event', ((message: unknown) => {
    if (isMessage(message)) handlers.message?.(message);
    handlers.signal();
  }) as (...args: never[]) => void);
  return () => {
    closed = true;
    if (reopenTimer !== null) clearTimeout(reopenTimer);
    socket.disconnect();
  };
}
