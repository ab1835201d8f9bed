// Virtual printers on loopback ports, with the hub's printers pointed at
// them, and small clients for the print endpoints.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startVirtualPrinter } from '../../tools/virtual-printer/virtual-printer.mjs';

export const PRINTER = {
  receipt: '0193b7a2-0000-7000-8000-00000000a001',
  kitchen: '0193b7a2-0000-7000-8000-00000000a002',
  bar: '0193b7a2-0000-7000-8000-00000000a003',
};

/** A small receipt document. */
export const receiptSpec = (text = 'Osh') => ({
  template: 'receipt',
  lines: [{ text, qty: '1 ×', right: '35 000' }],
  cut: true,
});

/**
 * One virtual printer per demo printer (kept as bytes only), and the hub's
 * printer rows pointed at them.
 * @param {Awaited<ReturnType<typeof import('./hub.mjs').startHub>>} t
 */
export async function virtualPrinters(t) {
  const dir = mkdtempSync(join(tmpdir(), 'hub-printers-'));
  const printers = {};
  for (const [name, id] of Object.entries(PRINTER))
    printers[id] = await startVirtualPrinter({ name, outDir: join(dir, name) });
  const rows = t.hub.state.sections.printers.map((p) =>
    printers[p.id] ? { ...p, address: `127.0.0.1:${printers[p.id].port}` } : p,
  );
  const res = await t.admin('PUT', '/reference/printers', rows);
  if (res.status !== 200) throw new Error(`printers not set: ${res.text}`);
  return {
    /** The virtual printer of a hub printer id. */
    of: (id) => printers[id],
    close: () => Promise.all(Object.values(printers).map((p) => p.close())),
  };
}

/**
 * The print calls of a terminal, as a staff member (`session`) or as the device itself.
 * @param {{access_token: string} | null} [session]
 */
export function printClient(t, device, session = null) {
  const auth = session ? `Bearer ${session.access_token}` : t.deviceAuth(device);
  return {
    create: (body) => t.request('POST', '/print-jobs', { body, auth }),
    list: () => t.request('GET', '/print-jobs', { auth }),
    act: (id, action, body = {}) => t.request('POST', `/print-jobs/${id}/${action}`, { body, auth }),
    claim: (id) => t.request('POST', `/print-jobs/${id}/claim-local`, { body: {}, auth }),
    result: (id, body) => t.request('POST', `/print-jobs/${id}/local-result`, { body, auth }),
    stuck: () => t.request('GET', '/print-jobs/stuck', { auth }),
    pending: () => t.request('GET', '/print-jobs/pending', { auth }),
    relay: () => t.request('GET', '/print/relay/status', { auth }),
  };
}

/** A job's full record as the hub keeps it. */
export const jobRecord = (t, id) => t.hub.state.printJobs.find((j) => j.id === id);
