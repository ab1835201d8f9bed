// The three steps a terminal takes to print a job the hub holds: claim it
// (after which the hub and the relay never print it), write its bytes to the
// printer over the host's TCP command, and report the result.
import { type HubAuth, type HubCall, hubRefusal } from '../device/hubCall';
import type { HostBridge } from '../host/bridge';
import { COMMANDS } from '../host/commands';
import { describeCause } from '../hub/call';
import {
  type ClaimRefusal,
  type LocalResult,
  type StuckJob,
  failedResult,
  isClaimRefusal,
  stuckJobOf,
} from './stuckRules';

// Writes a whole document to host:port; rejects with the transport's text.
export type PrintTcp = (host: string, port: number, bytes: number[]) => Promise<void>;

export const PRINT_TCP_TIMEOUT_MS = 4_000;

export function hostPrintTcp(bridge: HostBridge): PrintTcp {
  return async (host, port, bytes) => {
    await bridge.invoke(COMMANDS.printTcp, { host, port, bytes, timeoutMs: PRINT_TCP_TIMEOUT_MS });
  };
}

export type Claim =
  | { kind: 'claimed'; job: StuckJob }
  | { kind: 'taken'; code: ClaimRefusal }
  // status 0: no answer
  | { kind: 'failed'; status: number; text: string };

const jobPath = (id: string, step: 'claim-local' | 'local-result') => `/print-jobs/${encodeURIComponent(id)}/${step}`;

export async function claimJob(call: HubCall, base: string, id: string, auth: HubAuth): Promise<Claim> {
  let answer: unknown;
  try {
    answer = await call(base, jobPath(id, 'claim-local'), { method: 'POST', auth, body: {} });
  } catch (error) {
    const { status, code } = hubRefusal(error);
    if (status === 409 && isClaimRefusal(code)) return { kind: 'taken', code };
    return { kind: 'failed', status, text: describeCause(error) };
  }
  const a = answer as { claimed?: unknown; job?: unknown } | null;
  const job = stuckJobOf(a?.job);
  if (a?.claimed !== true || !job) return { kind: 'failed', status: 200, text: 'claim: javobda ish yoʻq' };
  return { kind: 'claimed', job };
}

function bytesOf(b64: string): number[] | null {
  try {
    const raw = atob(b64);
    return raw === '' ? null : Array.from(raw, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

// Writes the claimed job's bytes; without host, port or bytes nothing is sent
// and the failure is a connect-phase one carrying `missingText`.
export async function writeJob(printTcp: PrintTcp, job: StuckJob, missingText: string): Promise<LocalResult> {
  const bytes = bytesOf(job.bytes_b64);
  if (!job.host || !job.port || !bytes) return failedResult(missingText);
  try {
    await printTcp(job.host, job.port, bytes);
    return { ok: true };
  } catch (error) {
    return failedResult(error instanceof Error ? error.message : String(error));
  }
}

const REPORT_ATTEMPTS = 2;

// Sends the result; true when the hub took it. When both attempts fail the hub
// marks the job uncertain by itself and never queues it again.
export async function reportResult(
  call: HubCall,
  base: string,
  id: string,
  auth: HubAuth,
  result: LocalResult,
): Promise<boolean> {
  for (let attempt = 0; attempt < REPORT_ATTEMPTS; attempt++) {
    try {
      await call(base, jobPath(id, 'local-result'), { method: 'POST', auth, body: result });
      return true;
    } catch {
      // one more try
    }
  }
  return false;
}
