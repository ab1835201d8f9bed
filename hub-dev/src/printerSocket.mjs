// Raw TCP to a network printer, as the terminal's host does it: connect,
// write the whole document, close. A printer sends nothing back, so success
// means every byte was handed to the connection. The error texts carry the
// phase: a connect-phase failure put no byte on paper and may be retried, a
// write-phase failure may have printed part of the document.
import net from 'node:net';

export const PRINTER_PORT = 9100;
export const PRINT_TIMEOUT_MS = 4000;

const CONNECT_PHASE = /ulanib bo.lmadi|manzil topilmadi|manzil noto/i;

/** "connect" when no byte reached the printer, else "write". */
export const phaseOf = (error) => (CONNECT_PHASE.test(error) ? 'connect' : 'write');

/**
 * "host" or "host:port" → {host, port} (port 9100 when absent), or null when
 * the address does not split.
 * @param {unknown} address
 */
export function splitAddress(address) {
  if (typeof address !== 'string') return null;
  const text = address.trim();
  if (text === '') return null;
  const colon = text.lastIndexOf(':');
  if (colon < 0) return { host: text, port: PRINTER_PORT };
  const host = text.slice(0, colon);
  const portText = text.slice(colon + 1);
  if (host === '' || !/^[0-9]+$/.test(portText)) return null;
  const port = Number(portText);
  return port >= 1 && port <= 65535 ? { host, port } : null;
}

/**
 * Writes one document. Answers {ok: true} or {ok: false, phase, error}.
 * @param {{host: string, port: number}} to
 * @param {Uint8Array} bytes
 */
export function writeToPrinter({ host, port }, bytes, timeoutMs = PRINT_TIMEOUT_MS) {
  return new Promise((resolve) => {
    let connected = false;
    let settled = false;
    const socket = net.connect({ host, port });
    const finish = (result) => {
      if (settled) return;
      settled = true;
      socket.destroy();
      resolve(result);
    };
    const fail = (text) => {
      const error = connected ? `printerga yozib bo'lmadi: ${text}` : connectError(text);
      finish({ ok: false, phase: phaseOf(error), error });
    };
    socket.setTimeout(timeoutMs);
    socket.on('timeout', () => fail('vaqt tugadi'));
    socket.on('error', (/** @type {NodeJS.ErrnoException} */ error) =>
      fail(error.code === 'ENOTFOUND' || error.code === 'EAI_AGAIN' ? `dns:${error.message}` : error.message),
    );
    socket.on('connect', () => {
      connected = true;
      socket.end(bytes, () => finish({ ok: true }));
    });
  });
}

function connectError(text) {
  return text.startsWith('dns:') ? `manzil topilmadi: ${text.slice(4)}` : `printerga ulanib bo'lmadi: ${text}`;
}
