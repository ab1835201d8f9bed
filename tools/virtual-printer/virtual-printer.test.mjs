// The virtual printer over real loopback TCP: jobs saved with a picture of the
// paper, and the refuse, stall and drop behaviours as a printer client sees
// them. Needs KAVROL_CLI (the path of kavrol-cli).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startVirtualPrinter } from './virtual-printer.mjs';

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
