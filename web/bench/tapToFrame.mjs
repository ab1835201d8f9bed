// Tap to painted frame in Chromium: the time from an input event's timestamp
// to the frame after its handlers ran (the next animation frame, then a task so
// the frame has been produced). Screens call `measureTaps` on their own buttons.
export const FRAME_PROBE = `
  window.__tapFrames = [];
  addEventListener('pointerdown', (e) => {
    const t0 = e.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__tapFrames.push(performance.now() - t0), 0));
  }, { capture: true });`;

export async function measureTaps(page, targets, rounds) {
  await page.evaluate(FRAME_PROBE);
  for (let i = 0; i < rounds; i++) {
    for (const target of targets) await page.locator(target).click();
  }
  await page.waitForFunction((n) => window.__tapFrames.length >= n, rounds * targets.length);
  return page.evaluate(() => window.__tapFrames);
}

export function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms (${sorted.length} taps)`;
}
