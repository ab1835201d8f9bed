// Tap to painted frame: the time from the pointer-down that starts a tap to the
// frame after the tap's click handlers ran (the next animation frame, then a
// task so the frame has been produced). A tap's down and up may arrive in
// different frames, so the frame counted is the one after the click. The same
// probe runs in Chromium and in the real window; screens call `measureTaps` on
// their own buttons.
export const FRAME_PROBE = `
  window.__tapFrames = [];
  let down = null;
  addEventListener('pointerdown', (e) => { down = e.timeStamp; }, { capture: true });
  addEventListener('click', () => {
    if (down === null) return;
    const t0 = down;
    down = null;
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

// Median and p95 of the samples, and the goal for the p95 when there is one.
export function summary(samples, goal = null) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const figures = `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms (${sorted.length} taps)`;
  return goal ? `${figures}; goal p95 under ${goal.goalMs} ms, budget ${goal.budgetMs} ms` : figures;
}

// A tap on a dish to its line on the check: the budget the system was designed
// around, and our goal (one frame).
export const DISH_TAP_GOAL = { goalMs: 16, budgetMs: 50 };
