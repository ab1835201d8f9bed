// A virtual ESC/POS network printer for development and tests: it listens on
// a TCP port like a printer on port 9100, saves every job's raw bytes and a
// picture of what the paper would show, and can be told to refuse, stall or
// drop connections.
//
//   node tools/virtual-printer/virtual-printer.mjs --port 9100 --out /tmp/printer \
//        --cli build/native/cli/kavrol-cli [--width-mm 80] [--host 127.0.0.1]
//
// While it runs, type a behaviour on standard input: accept, refuse, stall or
// drop. Each job is written as job-NNNN.bin and job-NNNN.png (or
// job-NNNN.error.txt when the bytes cannot be read as a printer would).
import { spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import net from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

export const BEHAVIOURS = ['accept', 'refuse', 'stall', 'drop'];

// Renders printer bytes to a PNG with `kavrol-cli paper`; answers null on
// success or the error text.
function renderPaper(cli, widthMm, bytes, png) {
  return new Promise((resolve) => {
    const child = spawn(cli, ['paper', '--width-mm', String(widthMm), '--png', png], {
      stdio: ['pipe', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', (error) => resolve(`kavrol-cli did not start: ${error.message}`));
    child.on('close', (code) => resolve(code === 0 ? null : stderr.trim() || `kavrol-cli exited with ${code}`));
    child.stdin.on('error', () => {}); // a failing child is reported by its exit
    child.stdin.end(bytes);
  });
}

/**
 * A printer on a TCP port that saves every job in `outDir`, with the paper
 * drawn by `cli` (kavrol-cli).
 * @param {{port?: number, host?: string, outDir: string, cli: string, widthMm?: number,
 *   onJob?: (job: {id: string, bytes: Buffer, bin: string, png: string | null, error: string | null}) => void}} options
 */
export async function startVirtualPrinter({ port = 0, host = '127.0.0.1', outDir, cli, widthMm = 80, onJob }) {
  if (!outDir) throw new Error('outDir is required');
  if (!cli) throw new Error('cli (the path of kavrol-cli) is required');
  await mkdir(outDir, { recursive: true });

  const jobs = [];
  const waiting = [];
  const open = new Set();
  let behaviour = 'accept';
  let count = 0;

  async function finishJob(chunks) {
    const id = String(++count).padStart(4, '0');
    const bytes = Buffer.concat(chunks);
    const bin = join(outDir, `job-${id}.bin`);
    const png = join(outDir, `job-${id}.png`);
    await writeFile(bin, bytes);
    const error = await renderPaper(cli, widthMm, bytes, png);
    if (error) await writeFile(join(outDir, `job-${id}.error.txt`), `${error}\n`);
    const job = { id, bytes, bin, png: error ? null : png, error };
    jobs.push(job);
    onJob?.(job);
    for (const w of waiting.splice(0)) w();
    return job;
  }

  function onConnection(socket) {
    open.add(socket);
    socket.on('close', () => open.delete(socket));
    socket.on('error', () => {}); // a client that goes away is not the printer's fault
    if (behaviour === 'stall') {
      socket.pause(); // takes the connection but never the data
      return;
    }
    if (behaviour === 'drop') {
      socket.once('data', () => socket.resetAndDestroy());
      return;
    }
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => {
      socket.end();
      void finishJob(chunks);
    });
  }

  const server = net.createServer(onConnection);
  /** @type {(p: number) => Promise<number>} */
  const listen = (p) =>
    new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(p, host, () => {
        server.off('error', reject);
        resolve(/** @type {net.AddressInfo} */ (server.address()).port);
      });
    });
  const actualPort = await listen(port);

  return {
    port: actualPort,
    host,
    jobs,
    get behaviour() {
      return behaviour;
    },
    // refuse: the port is closed (connections are refused); stall: connections
    // are taken but their data never read; drop: a connection is reset as soon
    // as data arrives; accept: jobs are printed.
    async setBehaviour(next) {
      if (!BEHAVIOURS.includes(next)) throw new Error(`unknown behaviour "${next}" (${BEHAVIOURS.join(', ')})`);
      if (next === behaviour) return;
      if (next === 'refuse') {
        await new Promise((resolve) => server.close(() => resolve(undefined)));
      } else if (behaviour === 'refuse') {
        await listen(actualPort);
      }
      behaviour = next;
    },
    // Resolves when at least n jobs have been saved.
    async waitForJobs(n) {
      while (jobs.length < n) await new Promise((resolve) => waiting.push(resolve));
      return jobs.slice(0, n);
    },
    async close() {
      for (const socket of open) socket.destroy();
      if (server.listening) await new Promise((resolve) => server.close(() => resolve(undefined)));
    },
  };
}

function option(args, name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

async function main(args) {
  const outDir = option(args, '--out');
  const cli = option(args, '--cli');
  if (!outDir || !cli) {
    console.error(
      'usage: virtual-printer.mjs --out DIR --cli KAVROL_CLI [--port 9100] [--host 127.0.0.1] [--width-mm 80]',
    );
    process.exit(2);
  }
  const printer = await startVirtualPrinter({
    port: Number(option(args, '--port', '9100')),
    host: option(args, '--host', '127.0.0.1'),
    widthMm: Number(option(args, '--width-mm', '80')),
    outDir,
    cli,
    onJob: (job) =>
      console.log(`job ${job.id}: ${job.bytes.length} bytes${job.error ? `, not readable: ${job.error}` : ''}`),
  });
  console.log(`virtual printer on ${printer.host}:${printer.port}, jobs in ${outDir}`);
  const input = createInterface({ input: process.stdin });
  input.on('line', async (line) => {
    try {
      await printer.setBehaviour(line.trim());
      console.log(`now: ${printer.behaviour}`);
    } catch (error) {
      console.error(error.message);
    }
  });
  const stop = async () => {
    await printer.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  await main(process.argv.slice(2));
}
