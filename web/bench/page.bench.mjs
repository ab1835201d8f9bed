// The page in Debian's Chromium, served by hub-dev: tap-to-frame on the hall
// (area tabs) of the development start.
//   node web/bench/page.bench.mjs
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { resolve } from 'node:path';
import { chromium } from '@playwright/test';
import { measureTaps, summary } from './tapToFrame.mjs';

const ROUNDS = 40;

function freePort() {
  return new Promise((done, fail) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
    s.on('error', fail);
  });
}

const port = await freePort();
const hub = spawn(process.execPath, [resolve(import.meta.dirname, '../../hub-dev/src/server.mjs')], {
  env: { ...process.env, KAVROL_HUB_HOST: '127.0.0.1', KAVROL_HUB_PORT: String(port) },
  stdio: ['ignore', 'pipe', 'inherit'],
});
await new Promise((done) => hub.stdout.on('data', (chunk) => String(chunk).includes('Kavrol POS page') && done()));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.locator('.waiting-surface').click(); // the sign-in screen waits until tapped
  for (const d of '1111') await page.locator(`.keypad button[data-key="${d}"]`).click();
  await page.locator('.area-tabs button').first().waitFor();
  const samples = await measureTaps(page, ['.area-tabs button >> nth=1', '.area-tabs button >> nth=0'], ROUNDS);
  console.log(`tap to frame, hall area tabs: ${summary(samples)}`);
} finally {
  await browser.close();
  hub.kill();
}
