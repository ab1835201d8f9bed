// The demo restaurant's printers as virtual printers of one test: each keeps
// its jobs' bytes and a picture of each under the test's artefact folder, and
// the hub's printer rows are pointed at them. Paper is counted by the jobs
// each printer received.
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { startVirtualPrinter } from '../../../tools/virtual-printer/virtual-printer.mjs';
import { ROOT } from './driver.mjs';

const DEMO = JSON.parse(readFileSync(join(ROOT, 'hub-dev', 'demo', 'printers.json'), 'utf8'));

// kavrol-cli draws the paper: the one of the program's build tree, unless named.
export function paperCli(program) {
  const cli = process.env.KAVROL_CLI ?? join(dirname(program), '..', 'cli', 'kavrol-cli');
  if (!existsSync(cli)) throw new Error(`no ${cli} to draw the paper (build the kavrol_cli target)`);
  return cli;
}

/**
 * Starts a virtual printer for each demo printer, in `outDir/<name>` (emptied
 * first), and points the hub's printers at them.
 * @param {{admin: (method: string, path: string, body?: unknown) => Promise<any>}} hub
 * @returns the printers by their demo name ("Kassa", "Oshxona", "Bar"), each with its hub `id`
 */
export async function startPrinters(hub, outDir, cli) {
  rmSync(outDir, { recursive: true, force: true });
  const printers = {};
  try {
    for (const row of DEMO.printers) {
      const printer = await startVirtualPrinter({
        name: row.name,
        outDir: join(outDir, row.name.toLowerCase()),
        cli,
        widthMm: row.width_mm,
      });
      printers[row.name] = Object.assign(printer, { id: row.id });
    }
    await hub.admin(
      'PUT',
      '/__admin/reference/printers',
      DEMO.printers.map((p) => ({ ...p, address: `127.0.0.1:${printers[p.name].port}` })),
    );
  } catch (e) {
    await Promise.all(Object.values(printers).map((p) => p.close()));
    throw e;
  }
  return { ...printers, close: () => Promise.all(Object.values(printers).map((p) => p.close())) };
}

// Writes a stalled printer holds without reading them: connections at its
// port that still have unread bytes, or whose writer has already closed its
// end (the printer never took the document). From the kernel's socket table.
const ESTABLISHED = '01';
const CLOSE_WAIT = '08';

export function writesHeldAt(port) {
  const hexPort = port.toString(16).toUpperCase().padStart(4, '0');
  return readFileSync('/proc/net/tcp', 'utf8')
    .split('\n')
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter(([, local, , state, queues]) => {
      if (!local?.endsWith(`:${hexPort}`)) return false;
      const unread = parseInt(queues.split(':')[1], 16);
      return state === CLOSE_WAIT || (state === ESTABLISHED && unread > 0);
    }).length;
}
