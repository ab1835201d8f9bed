// The cashier's way to print jobs the hub could not deliver: each job is
// claimed with the person's own session, written from this terminal and
// reported; a list goes one job after another.
import type { HubCall } from '../device/hubCall';
import { type PrintTcp, claimJob, reportResult, writeJob } from './localWrite';
import {
  NO_ADDRESS_TEXT,
  type StuckJob,
  type StuckOutcome,
  outcomeOfResult,
  stillStuck,
  stopsTheRest,
  stuckErrorOf,
} from './stuckRules';

export interface StuckJobDeps {
  call: HubCall;
  baseUrl: string;
  // The signed-in person's own session token, or null.
  token: () => Promise<string | null>;
  printTcp: PrintTcp;
}

export interface StuckJobPort {
  print(job: StuckJob): Promise<StuckOutcome>;
  // Prints the jobs in order, telling each outcome as soon as it is known;
  // answers the jobs that remain undelivered.
  printAll(jobs: readonly StuckJob[], onOutcome: (id: string, outcome: StuckOutcome) => void): Promise<StuckJob[]>;
}

export function stuckJobPort(deps: StuckJobDeps): StuckJobPort {
  async function print(job: StuckJob): Promise<StuckOutcome> {
    const token = await deps.token();
    if (!token) return { kind: 'error', error: 'session' };
    const auth = { staff: token };
    const claim = await claimJob(deps.call, deps.baseUrl, job.id, auth);
    if (claim.kind === 'taken') return { kind: 'taken', code: claim.code };
    if (claim.kind === 'failed') return { kind: 'error', error: stuckErrorOf(claim.status) };
    // The claim's answer carries the freshest address and the bytes.
    const result = await writeJob(deps.printTcp, claim.job, NO_ADDRESS_TEXT);
    const reported = await reportResult(deps.call, deps.baseUrl, job.id, auth, result);
    return outcomeOfResult(result, reported);
  }

  async function printAll(
    jobs: readonly StuckJob[],
    onOutcome: (id: string, outcome: StuckOutcome) => void,
  ): Promise<StuckJob[]> {
    const outcomes = new Map<string, StuckOutcome>();
    for (const job of jobs) {
      const outcome = await print(job);
      outcomes.set(job.id, outcome);
      onOutcome(job.id, outcome);
      if (stopsTheRest(outcome)) break;
    }
    return stillStuck(jobs, outcomes);
  }

  return { print, printAll };
}
