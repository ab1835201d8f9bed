// Waiting on a condition instead of a fixed time.
import { setTimeout as sleep } from 'node:timers/promises';

const POLL_MS = 50;

// Polls `condition` until it gives a truthy value and returns that value. A
// throw counts as "not yet"; past `timeoutMs` the wait fails naming `what`
// and the last throw seen.
export async function waitFor(condition, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
      lastError = undefined;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > deadline) {
      const cause = lastError === undefined ? '' : ` (last error: ${lastError.message ?? lastError})`;
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${cause}`);
    }
    await sleep(POLL_MS);
  }
}
