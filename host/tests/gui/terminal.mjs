// A terminal linked to a hub from its own link screen, with a connection code,
// and a person signed in by PIN: taps on the screen, as staff do it.
import { waitFor } from './wait.mjs';

export async function linkAndSignIn(window, hubUrl, code, pin) {
  await waitFor(() => window.present('[data-testid="connection-code"]'), 'the link screen');
  await window.type('[data-testid="server-address"]', hubUrl);
  await window.type('[data-testid="connection-code"]', code);
  await window.tap('.link-form button.primary');
  // A linked terminal has an idle lock: its sign-in screen waits until tapped.
  await waitFor(
    () => window.present('[data-testid="signin-waiting"]'),
    'the waiting screen after the snapshot',
    60_000,
  );
  await window.tap('.waiting-surface');
  for (const d of pin) await window.tap(`.keypad button[data-key="${d}"]`);
  await waitFor(() => window.present('.area-tabs'), 'the hall after sign-in');
}

// A table's tile on the floor by its label (for `tap` with 'xpath').
export const tableTile = (label) =>
  `//button[contains(concat(" ", @class, " "), " table ")][.//*[contains(@class, "table-label") and .="${label}"]]`;
