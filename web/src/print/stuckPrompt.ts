// What the signed-in person is told about printing they cannot see: the
// kitchen printer relay's state, the jobs the hub could not deliver (for a
// person who may print them from here), and this device's own print bridge
// when it cannot reach the hub. Follows the latest poll; a failed poll
// changes nothing.
import { type HubCall } from '../device/hubCall';
import type { BridgeState } from './bridgeRules';
import { type RelayAlert, type StuckJob, relayAlertOf, relayStatusOf, stuckJobsOf } from './stuckRules';

export const SNOOZE_MS = 5 * 60_000;
// Who may print undelivered jobs from the tablet.
export const REPRINT_PERMISSION = 'shift.close';

export interface StuckPromptState {
  relay: RelayAlert;
  jobs: readonly StuckJob[];
  // The prompt stays hidden until this time.
  snoozedUntil: number;
  bridgeUnreachable: boolean;
}

export interface StuckPromptDeps {
  call: HubCall;
  baseUrl: string;
  // The person's own session token, or null.
  tokenFor: (employeeId: string) => Promise<string | null>;
  mayReprint: (employeeId: string) => boolean;
  // Undelivered jobs are offered only where this device can write to a printer.
  canPrintHere: boolean;
  bridge?: { readonly state: BridgeState; subscribe(listener: (state: BridgeState) => void): () => void };
  now?: () => number;
}

const EMPTY: StuckPromptState = { relay: null, jobs: [], snoozedUntil: 0, bridgeUnreachable: false };

export class StuckPrompt {
  private current: StuckPromptState = EMPTY;
  private person: string | null = null;
  private readonly listeners = new Set<(state: StuckPromptState) => void>();
  private snoozeTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly now: () => number;

  constructor(private readonly deps: StuckPromptDeps) {
    this.now = deps.now ?? Date.now;
    deps.bridge?.subscribe(() => this.set({ bridgeUnreachable: this.bridgeDown() }));
  }

  get state(): StuckPromptState {
    return this.current;
  }

  subscribe(listener: (state: StuckPromptState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The prompt shows while jobs wait and it is not snoozed.
  promptShown(): boolean {
    return this.current.jobs.length > 0 && this.now() >= this.current.snoozedUntil;
  }

  // Asks the hub for the person signed in; a new person starts clean.
  async poll(employeeId: string): Promise<void> {
    if (this.person !== employeeId) {
      this.person = employeeId;
      this.set({ ...EMPTY, bridgeUnreachable: this.bridgeDown() });
    }
    const mine = () => this.person === employeeId;
    const token = await this.deps.tokenFor(employeeId);
    if (!token || !mine()) return;
    let status;
    try {
      status = relayStatusOf(
        await this.deps.call(this.deps.baseUrl, '/print/relay/status', { auth: { staff: token } }),
      );
    } catch {
      return;
    }
    if (!status || !mine()) return;
    const relay = relayAlertOf(status);
    if (!this.deps.canPrintHere || (status.stuck ?? 0) <= 0 || !this.deps.mayReprint(employeeId)) {
      this.set({ relay, jobs: [] });
      return;
    }
    try {
      const jobs = stuckJobsOf(
        await this.deps.call(this.deps.baseUrl, '/print-jobs/stuck', { auth: { staff: token } }),
      );
      if (mine()) this.set({ relay, jobs });
    } catch {
      if (mine()) this.set({ relay });
    }
  }

  // Sign-out: nothing is shown to nobody.
  reset(): void {
    this.person = null;
    this.set({ ...EMPTY, bridgeUnreachable: this.bridgeDown() });
  }

  snooze(): void {
    const until = this.now() + SNOOZE_MS;
    this.set({ snoozedUntil: until });
    if (this.snoozeTimer) clearTimeout(this.snoozeTimer);
    this.snoozeTimer = setTimeout(() => this.set({}), SNOOZE_MS);
  }

  // The jobs left after the cashier printed some.
  replaceJobs(jobs: readonly StuckJob[]): void {
    this.set({ jobs });
  }

  private bridgeDown(): boolean {
    return this.deps.bridge?.state.kind === 'unreachable';
  }

  private set(change: Partial<StuckPromptState>): void {
    this.current = { ...this.current, ...change };
    for (const listener of [...this.listeners]) listener(this.current);
  }
}
