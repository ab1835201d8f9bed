// One typing of a PIN is one check. The same PIN is often checked twice in a
// row (is it the signed-in person, is it a manager); without merging, one
// wrong PIN would count twice and the block would fall after three typings.
import { askHubAfter, hubAnswerStands, hubOnly } from './pinRules';
import type { PinCheck, PinVerifier } from './verifier';

export type OnlineCheck = (pin: string) => Promise<PinCheck>;

// Shared by every PIN check of one linked device.
export class PinCheckMerger {
  private readonly running = new Map<string, Promise<PinCheck>>();

  // While a check of this PIN runs, and until the next turn after it ended,
  // the same answer is given again.
  run(pin: string, check: () => Promise<PinCheck>): Promise<PinCheck> {
    const running = this.running.get(pin);
    if (running) return running;
    const answer = Promise.resolve()
      .then(check)
      .finally(() => setTimeout(() => this.running.delete(pin), 0));
    this.running.set(pin, answer);
    return answer;
  }
}

// The local verifier with the hub as a fallback: the hub alone when the device
// holds no PIN key; the hub again for a stale cashier, or for a wrong PIN while
// some employees check online only. An unreachable hub leaves the local answer.
export function sharedCheck(
  verifier: PinVerifier,
  online: OnlineCheck | null,
  merger: PinCheckMerger,
): (pin: string) => Promise<PinCheck> {
  return (pin) =>
    merger.run(pin, async () => {
      if (online && hubOnly(verifier.canCheckLocally, true)) return online(pin);
      const local = verifier.check(pin);
      if (local.ok || !online || !askHubAfter(local.reason, true, verifier.hasOnlineOnlyStaff)) return local;
      const hub = await online(pin);
      if (hub.ok) {
        verifier.clearFailures();
        return hub;
      }
      return hubAnswerStands(hub.reason) ? hub : local;
    });
}
