// Virtual ESC/POS network printers for development and tests: each listens
// on a TCP port like a printer on port 9100, keeps every job's raw bytes and
// a picture of what the paper would show, and can be told to refuse, stall or
// drop connections. One process runs several printers, and a small local
// HTTP endpoint lists what each received and switches their behaviour.
//
//   node tools/virtual-printer/virtual-printer.mjs --out /tmp/printers \
//        --cli build/native/cli/kavrol-cli --control 9199 \
//        --printer kassa=9101 --printer oshxona=9102 --printer bar=9103,58
//   node tools/virtual-printer/virtual-printer.mjs --config printers.json --out /tmp/printers
//        (printers.json: {"printers": [{"name": "kassa", "port": 9101, "width_mm": 80}]})
//   node tools/virtual-printer/virtual-printer.mjs --port 9100 --out /tmp/printer --cli …   (one printer)
//
// With several printers each keeps its jobs in its own folder under --out,
// as job-NNNN.bin and job-NNNN.png (or job-NNNN.error.txt when the bytes
// cannot be read as a printer would, or the job was cut off). Without --cli
// only the bytes are kept. While it runs, type on standard input
// "[printer] accept|refuse|stall|drop" (no name: every printer) or "list".
import { spawn } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import net from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

export const BEHAVIOURS = ['accept', 'refuse', 'stall', 'drop'];
// A job larger than this, or still arriving after this long, is cut off and
// kept as an error: the picture is never drawn from unbounded input.
export const MAX_JOB_BYTES = 4 * 1024 * 1024;
export const JOB_TIMEOUT_MS = 20_000;
// The paper picture has 8 dots a millimetre.
const DOTS_PER_MM = 8;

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

// The paper length a picture shows, from the height in its PNG header.
async function paperMm(png) {
  const head = (await readFile(png)).subarray(0, 24);
  return Math.round(head.readUInt32BE(20) / DOTS_PER_MM);
}

/**
 * @typedef {{id: string, at: string, size: number, bin: string, png: string | null, error: string | null,
 *   paper_mm: number | null}} PrintedJob a job as kept: its bytes' file, the picture (none when not drawn),
 *   why it did not print, and the paper it used
 */

/**
 * A printer on a TCP port that keeps every job in `outDir`, with the paper
 * drawn by `cli` (kavrol-cli) when given.
 * @param {{port?: number, host?: string, outDir: string, cli?: string, widthMm?: number, name?: string,
 *   maxBytes?: number, jobTimeoutMs?: number,
 *   onJob?: (job: PrintedJob) => void}} options
 */
export async function startVirtualPrinter({
  port = 0,
  host = '127.0.0.1',
  outDir,
  cli,
  widthMm = 80,
  name = 'printer',
  maxBytes = MAX_JOB_BYTES,
  jobTimeoutMs = JOB_TIMEOUT_MS,
  onJob,
}) {
  if (!outDir) throw new Error('outDir is required');
  await mkdir(outDir, { recursive: true });

  /** @type {PrintedJob[]} */
  const jobs = [];
  const waiting = [];
  const open = new Set();
  let behaviour = 'accept';
  let count = 0;

  async function finishJob(chunks, cutOff) {
    const id = String(++count).padStart(4, '0');
    const bytes = Buffer.concat(chunks);
    const bin = join(outDir, `job-${id}.bin`);
    const png = join(outDir, `job-${id}.png`);
    await writeFile(bin, bytes);
    let error = cutOff;
    if (!error) error = cli ? await renderPaper(cli, widthMm, bytes, png) : null;
    if (error) await writeFile(join(outDir, `job-${id}.error.txt`), `${error}\n`);
    const drawn = cli && !error;
    const job = {
      id,
      at: new Date().toISOString(),
      size: bytes.length,
      bin,
      png: drawn ? png : null,
      error,
      paper_mm: drawn ? await paperMm(png) : null,
    };
    jobs.push(job);
    onJob?.(job);
    for (const w of waiting.splice(0)) w();
    return job;
  }

  function receive(socket) {
    const chunks = [];
    let size = 0;
    let ended = false;
    const cutOff = (reason) => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      socket.destroy();
      if (size > 0) void finishJob(chunks, reason);
    };
    const timer = setTimeout(() => cutOff(`cut off: still arriving after ${jobTimeoutMs} ms`), jobTimeoutMs);
    socket.on('data', (chunk) => {
      if (ended) return;
      size += chunk.length;
      if (size > maxBytes) {
        chunks.push(chunk.subarray(0, chunk.length - (size - maxBytes)));
        cutOff(`cut off: larger than ${maxBytes} bytes`);
        return;
      }
      chunks.push(chunk);
    });
    socket.on('end', () => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      socket.end();
      void finishJob(chunks, null);
    });
    socket.on('close', () => clearTimeout(timer));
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
    receive(socket);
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
    name,
    port: actualPort,
    host,
    widthMm,
    jobs,
    get behaviour() {
      return behaviour;
    },
    /** What the printer is and how much paper it used. */
    summary() {
      return {
        name,
        host,
        port: actualPort,
        width_mm: widthMm,
        behaviour,
        jobs: jobs.length,
        errors: jobs.filter((j) => j.error).length,
        paper_mm: jobs.reduce((sum, j) => sum + (j.paper_mm ?? 0), 0),
      };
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
    // Resolves when at least n jobs have been kept.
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

/** @typedef {Awaited<ReturnType<typeof startVirtualPrinter>>} VirtualPrinter */

function sendJson(res, status, body) {
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8' });
  res.end(JSON.stringify(body));
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => {
      text += chunk;
      if (text.length > 4096) req.destroy(new Error('body too large'));
    });
    req.on('end', () => resolve(text));
    req.on('error', reject);
  });
}

/**
 * The control endpoint on this machine only:
 *   GET  /printers                        every printer: behaviour, jobs, errors, paper used
 *   GET  /printers/NAME/jobs              that printer's jobs
 *   GET  /printers/NAME/jobs/NNNN.png|bin a job's picture or bytes
 *   POST /printers/NAME/behaviour         body: accept, refuse, stall or drop (or {"behaviour": …})
 * @param {VirtualPrinter[]} printers
 * @param {number} [port]
 */
export async function startControl(printers, port = 0) {
  const byName = new Map(printers.map((p) => [p.name, p]));
  const server = createServer(async (req, res) => {
    try {
      const path = new URL(req.url ?? '/', 'http://printer.local').pathname
        .split('/')
        .filter(Boolean)
        .map(decodeURIComponent);
      if (req.method === 'GET' && path.length === 1 && path[0] === 'printers')
        return sendJson(res, 200, { printers: printers.map((p) => p.summary()) });
      const printer = path[0] === 'printers' ? byName.get(path[1]) : undefined;
      if (!printer) return sendJson(res, 404, { error: 'no such printer' });
      if (req.method === 'GET' && path.length === 3 && path[2] === 'jobs')
        return sendJson(res, 200, { jobs: printer.jobs });
      if (req.method === 'GET' && path.length === 4 && path[2] === 'jobs') {
        const match = /^([0-9]{4})\.(png|bin)$/.exec(path[3]);
        const job = match && printer.jobs.find((j) => j.id === match[1]);
        const file = job && (match[2] === 'png' ? job.png : job.bin);
        if (!file) return sendJson(res, 404, { error: 'no such job file' });
        res.writeHead(200, { 'content-type': match[2] === 'png' ? 'image/png' : 'application/octet-stream' });
        return res.end(await readFile(file));
      }
      if (req.method === 'POST' && path.length === 3 && path[2] === 'behaviour') {
        const text = (await readBody(req)).trim();
        const next = text.startsWith('{') ? JSON.parse(text).behaviour : text;
        await printer.setBehaviour(next);
        return sendJson(res, 200, printer.summary());
      }
      return sendJson(res, 404, { error: 'unknown request' });
    } catch (error) {
      return sendJson(res, 400, { error: error.message });
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(undefined));
  });
  return {
    port: /** @type {net.AddressInfo} */ (server.address()).port,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve(undefined)));
    },
  };
}

/**
 * The printers a command line asks for: `--printer name=port[,width]`
 * (repeated), the printers of a `--config` file, or one printer on `--port`.
 * @param {string[]} args
 * @param {(file: string) => Promise<string>} read
 * @returns {Promise<{name: string, port: number, widthMm: number}[]>}
 */
export async function printersOf(args, read) {
  const widthOf = (text) => {
    const width = Number(text);
    if (width !== 80 && width !== 58) throw new Error(`width must be 80 or 58, not ${text}`);
    return width;
  };
  const portOf = (text) => {
    if (!/^[0-9]+$/.test(text) || Number(text) > 65535) throw new Error(`not a port: ${text}`);
    return Number(text);
  };
  const named = values(args, '--printer').map((spec) => {
    const match = /^([A-Za-z0-9_-]+)=([0-9]+)(?:,([0-9]+))?$/.exec(spec);
    if (!match) throw new Error(`--printer ${spec}: expected name=port or name=port,width`);
    return { name: match[1], port: portOf(match[2]), widthMm: widthOf(match[3] ?? '80') };
  });
  const config = option(args, '--config');
  if (config) {
    const { printers } = JSON.parse(await read(config));
    if (!Array.isArray(printers)) throw new Error(`${config}: "printers" must be a list`);
    for (const p of printers)
      named.push({ name: String(p.name), port: portOf(String(p.port)), widthMm: widthOf(String(p.width_mm ?? 80)) });
  }
  if (named.length) {
    const names = named.map((p) => p.name);
    const twice = names.find((n, i) => names.indexOf(n) !== i);
    if (twice) throw new Error(`printer "${twice}" is named twice`);
    return named;
  }
  return [
    {
      name: 'printer',
      port: portOf(option(args, '--port') ?? '9100'),
      widthMm: widthOf(option(args, '--width-mm') ?? '80'),
    },
  ];
}

function option(args, name) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : undefined;
}

function values(args, name) {
  return args.flatMap((arg, i) => (arg === name && i + 1 < args.length ? [args[i + 1]] : []));
}

/** One line typed on standard input: "[printer] behaviour" or "list". */
async function command(printers, line) {
  const words = line.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return;
  if (words[0] === 'list') {
    for (const s of printers.map((p) => p.summary()))
      console.log(
        `${s.name} ${s.host}:${s.port} ${s.behaviour}: ${s.jobs} jobs, ${s.errors} errors, ${s.paper_mm} mm of paper`,
      );
    return;
  }
  const targets = words.length > 1 ? printers.filter((p) => p.name === words[0]) : printers;
  if (targets.length === 0) throw new Error(`no printer "${words[0]}"`);
  for (const p of targets) {
    await p.setBehaviour(words[words.length - 1]);
    console.log(`${p.name}: ${p.behaviour}`);
  }
}

async function main(args) {
  const outDir = option(args, '--out');
  if (!outDir) {
    console.error(
      'usage: virtual-printer.mjs --out DIR [--cli KAVROL_CLI] [--control PORT] [--host 127.0.0.1]\n' +
        '         (--printer NAME=PORT[,WIDTH_MM] ... | --config FILE.json | --port 9100 [--width-mm 80])',
    );
    process.exit(2);
  }
  const cli = option(args, '--cli');
  const host = option(args, '--host') ?? '127.0.0.1';
  const wanted = await printersOf(args, (file) => readFile(file, 'utf8'));
  const single = wanted.length === 1 && !args.includes('--printer') && !args.includes('--config');
  const printers = [];
  for (const p of wanted) {
    const printer = await startVirtualPrinter({
      ...p,
      host,
      cli,
      outDir: single ? outDir : join(outDir, p.name),
      onJob: (job) =>
        console.log(
          `${p.name} job ${job.id}: ${job.size} bytes${job.paper_mm !== null ? `, ${job.paper_mm} mm of paper` : ''}${job.error ? `, not printed: ${job.error}` : ''}`,
        ),
    });
    printers.push(printer);
    console.log(
      `virtual printer ${p.name} on ${host}:${printer.port} (${p.widthMm} mm), jobs in ${single ? outDir : join(outDir, p.name)}`,
    );
  }
  if (!cli) console.log('no --cli: jobs are kept as bytes only, without pictures of the paper');
  const controlPort = option(args, '--control');
  const control = controlPort ? await startControl(printers, Number(controlPort)) : null;
  if (control) console.log(`printer control: http://127.0.0.1:${control.port}/printers`);
  const input = createInterface({ input: process.stdin });
  input.on('line', (line) => command(printers, line).catch((error) => console.error(error.message)));
  const stop = async () => {
    await control?.close();
    await Promise.all(printers.map((p) => p.close()));
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  await main(process.argv.slice(2));
}
