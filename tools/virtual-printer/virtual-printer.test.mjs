// The virtual printer over real loopback TCP: jobs saved with a picture of the
// paper, and the refuse, stall and drop behaviours as a printer client sees
// them (these need KAVROL_CLI, the path of kavrol-cli); several printers in
// one process with their control endpoint, and input that is cut off.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { printersOf, startControl, startVirtualPrinter } from './virtual-printer.mjs';

const cli = process.env.KAVROL_CLI ?? '';
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '../../core/tests/fixtures');
const CLIENT_TIMEOUT_MS = 1500;

// Sends bytes like the host's print_tcp: connect, write, close. Answers
// 'sent', or the failure the client saw.
function send(port, bytes) {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host: '127.0.0.1' });
    socket.setTimeout(CLIENT_TIMEOUT_MS);
    let settled = false;
    const done = (result) => {
      if (settled) return;
      settled = true;
      socket.destroy();
      resolve(result);
    };
    socket.on('connect', () => socket.end(bytes));
    socket.on('timeout', () => done('timeout'));
    socket.on('error', (/** @type {NodeJS.ErrnoException} */ error) => done(error.code));
    socket.on('close', () => done('sent'));
  });
}

function printBytes(fixture, ...options) {
  return execFileSync(cli, ['print', ...options], { input: readFileSync(join(fixtures, fixture)) });
}

const hasZbar = spawnSync('zbarimg', ['--version']).status === 0;

describe('virtual printer', { skip: !cli && 'KAVROL_CLI is not set' }, () => {
  let printer;
  let outDir;

  before(async () => {
    outDir = mkdtempSync(join(tmpdir(), 'kavrol-printer-'));
    printer = await startVirtualPrinter({ outDir, cli });
  });
  after(async () => printer?.close());

  it('saves a raster job and a picture whose QR code reads back', async () => {
    const bytes = printBytes('receipt_uz.json', '--mode', 'raster');
    assert.equal(await send(printer.port, bytes), 'sent');
    const [job] = await printer.waitForJobs(1);
    assert.deepEqual(readFileSync(job.bin), bytes);
    assert.equal(job.error, null);
    assert.equal(readFileSync(job.png).subarray(1, 4).toString(), 'PNG');
    assert.ok(job.paper_mm > 20, `a receipt is longer than ${job.paper_mm} mm`);
    if (hasZbar) {
      const decoded = execFileSync('zbarimg', ['--raw', '-q', job.png]).toString();
      assert.equal(decoded, 'https://kavrol.uz/r/000147\n');
    }
  });

  it('saves a text-mode job with Cyrillic in CP866', async () => {
    const bytes = printBytes('receipt_ru.json', '--mode', 'text', '--width-mm', '80');
    assert.equal(await send(printer.port, bytes), 'sent');
    const jobs = await printer.waitForJobs(2);
    assert.equal(jobs[1].error, null);
    assert.deepEqual(readFileSync(jobs[1].bin), bytes);
  });

  it('keeps the bytes of a job it cannot read, with the reason', async () => {
    const broken = Buffer.from([0x1b, 0x40, 0x1d, 0x76, 0x30, 0x00, 0x30, 0x00, 0x10, 0x00, 0xff]);
    assert.equal(await send(printer.port, broken), 'sent');
    const jobs = await printer.waitForJobs(3);
    assert.deepEqual(readFileSync(jobs[2].bin), broken);
    assert.match(jobs[2].error, /GS v 0 image cut short/);
    assert.match(readFileSync(join(outDir, 'job-0003.error.txt'), 'utf8'), /cut short/);
  });

  it('refuses connections while told to, and prints again afterwards', async () => {
    await printer.setBehaviour('refuse');
    assert.equal(await send(printer.port, Buffer.from('x')), 'ECONNREFUSED');
    await printer.setBehaviour('accept');
    assert.equal(await send(printer.port, printBytes('receipt_en.json')), 'sent');
    await printer.waitForJobs(4);
  });

  it('drops a connection as soon as data arrives', async () => {
    await printer.setBehaviour('drop');
    const result = await send(printer.port, Buffer.alloc(4 * 1024 * 1024, 0x41));
    assert.ok(['ECONNRESET', 'EPIPE'].includes(result), `client saw ${result}`);
    await printer.setBehaviour('accept');
    assert.equal(printer.jobs.length, 4, 'a dropped connection prints nothing');
  });

  it('stalls: the connection opens but a large job never goes through', async () => {
    await printer.setBehaviour('stall');
    assert.equal(await send(printer.port, Buffer.alloc(32 * 1024 * 1024, 0x41)), 'timeout');
    await printer.setBehaviour('accept');
    assert.equal(printer.jobs.length, 4);
  });

  it('rejects an unknown behaviour', async () => {
    await assert.rejects(printer.setBehaviour('explode'), /unknown behaviour "explode"/);
  });
});

describe('virtual printers in one process', () => {
  const printers = [];
  let control;
  const get = async (path) => (await fetch(`http://127.0.0.1:${control.port}${path}`)).json();

  before(async () => {
    const outDir = mkdtempSync(join(tmpdir(), 'kavrol-printers-'));
    /** @type {[string, number][]} */
    const wanted = [
      ['kassa', 80],
      ['bar', 58],
    ];
    for (const [name, widthMm] of wanted)
      printers.push(
        await startVirtualPrinter({ name, widthMm, outDir: join(outDir, name), maxBytes: 1024, jobTimeoutMs: 300 }),
      );
    control = await startControl(printers);
  });
  after(async () => {
    await control?.close();
    for (const p of printers) await p.close();
  });

  it("keeps each printer's jobs apart and lists them on the control endpoint", async () => {
    const [kassa, bar] = printers;
    assert.equal(await send(bar.port, Buffer.from('\x1b@bar\n')), 'sent');
    await bar.waitForJobs(1);
    const { printers: listed } = await get('/printers');
    assert.deepEqual(
      listed.map((p) => [p.name, p.port, p.width_mm, p.jobs, p.behaviour]),
      [
        ['kassa', kassa.port, 80, 0, 'accept'],
        ['bar', bar.port, 58, 1, 'accept'],
      ],
    );
    const { jobs } = await get('/printers/bar/jobs');
    assert.equal(jobs[0].size, 6);
    const bin = await fetch(`http://127.0.0.1:${control.port}/printers/bar/jobs/0001.bin`);
    assert.deepEqual(Buffer.from(await bin.arrayBuffer()), Buffer.from('\x1b@bar\n'));
    assert.equal((await fetch(`http://127.0.0.1:${control.port}/printers/nobody/jobs`)).status, 404);
  });

  it("switches one printer's behaviour through the control endpoint", async () => {
    const [kassa, bar] = printers;
    const res = await fetch(`http://127.0.0.1:${control.port}/printers/kassa/behaviour`, {
      method: 'POST',
      body: 'refuse',
    });
    assert.equal((await res.json()).behaviour, 'refuse');
    assert.equal(await send(kassa.port, Buffer.from('x')), 'ECONNREFUSED');
    assert.equal(bar.behaviour, 'accept');
    const bad = await fetch(`http://127.0.0.1:${control.port}/printers/kassa/behaviour`, {
      method: 'POST',
      body: 'explode',
    });
    assert.equal(bad.status, 400);
    await kassa.setBehaviour('accept');
  });

  it('cuts off a job that is too large or still arriving, and keeps it as an error', async () => {
    const [kassa] = printers;
    const result = await send(kassa.port, Buffer.alloc(64 * 1024, 0x41));
    assert.ok(['sent', 'ECONNRESET', 'EPIPE'].includes(result), `client saw ${result}`);
    const [big] = await kassa.waitForJobs(1);
    assert.match(big.error, /larger than 1024 bytes/);
    assert.equal(big.size, 1024);
    assert.equal(big.png, null);

    const socket = net.connect({ port: kassa.port, host: '127.0.0.1' });
    socket.on('error', () => {});
    socket.write('\x1b@never ends');
    const [, slow] = await kassa.waitForJobs(2);
    socket.destroy();
    assert.match(slow.error, /still arriving after 300 ms/);
  });
});

describe('the printers a command line asks for', () => {
  const read = async () => JSON.stringify({ printers: [{ name: 'oshxona', port: 9102, width_mm: 58 }] });
  it('reads --printer, --config and the one-printer form', async () => {
    /** @type {[string[], [string, number, number][]][]} */
    const cases = [
      [
        ['--printer', 'kassa=9101', '--printer', 'bar=9103,58'],
        [
          ['kassa', 9101, 80],
          ['bar', 9103, 58],
        ],
      ],
      [['--config', 'printers.json'], [['oshxona', 9102, 58]]],
      [['--port', '9200', '--width-mm', '58'], [['printer', 9200, 58]]],
      [[], [['printer', 9100, 80]]],
    ];
    for (const [args, wanted] of cases) {
      const got = await printersOf(args, read);
      assert.deepEqual(
        got.map((p) => [p.name, p.port, p.widthMm]),
        wanted,
        args.join(' '),
      );
    }
    for (const args of [
      ['--printer', 'kassa'],
      ['--printer', 'a=1', '--printer', 'a=2'],
      ['--printer', 'a=1,70'],
    ])
      await assert.rejects(printersOf(args, read), Error, args.join(' '));
  });
});
