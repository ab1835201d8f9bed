// Jobs the hub could not deliver, as the terminal sees them: the hub's rows,
// the result a terminal reports after writing one itself, and the rules of the
// cashier's list (ages, what is chosen by default, what stays afterwards).
export type PrintKind = 'kitchen' | 'receipt' | 'prebill' | 'report';

export interface StuckJob {
  id: string;
  kind: PrintKind;
  printer: { id: string; name: string; address: string | null };
  attempts: number;
  error: string | null;
  created_at: string;
  age_sec: number;
  table: string | null;
  order_number: string | null;
  source_ref: string | null;
  host: string | null;
  port: number | null;
  // The ready printer bytes, standard base64; empty in lists, filled in a claim's answer.
  bytes_b64: string;
}

export type PrintDelivery = 'relay' | 'direct' | 'pos';

export interface RelayStatus {
  print_delivery: PrintDelivery;
  bridge_online: boolean;
  bridge_seen_at: string | null;
  queued: number;
  leased: number;
  failed_recent?: number;
  stuck?: number;
}

export type WritePhase = 'connect' | 'write';

// What a terminal tells the hub after writing a job: the phase decides whether
// the hub may queue it again (connect: nothing reached the paper) or must leave
// it to people (write: part of it may be on paper).
export type LocalResult = { ok: true } | { ok: false; phase: WritePhase; error: string };

// Claim refusals meaning someone else has the job: not an error.
export const CLAIM_REFUSALS = ['ALREADY_PRINTED', 'RELAY_PRINTING', 'CLAIMED_BY_OTHER', 'NOT_CLAIMABLE'] as const;
export type ClaimRefusal = (typeof CLAIM_REFUSALS)[number];

export const isClaimRefusal = (code: string | null): code is ClaimRefusal =>
  (CLAIM_REFUSALS as readonly (string | null)[]).includes(code);

export type StuckError = 'offline' | 'session' | 'forbidden' | 'other';

export type StuckOutcome =
  | { kind: 'printed'; reported: boolean }
  | { kind: 'taken'; code: ClaimRefusal }
  | { kind: 'unreachable' }
  | { kind: 'uncertain' }
  | { kind: 'error'; error: StuckError };

export const RESULT_ERROR_MAX = 200;
export const NO_ADDRESS_TEXT = 'printer manzili yoʻq: ulanib boʻlmadi';
export const NO_ADDRESS_OR_BYTES_TEXT = 'printer manzili yoki baytlar yoʻq: ulanib boʻlmadi';

// The transport's failure texts tell where it failed: before any byte left
// (connect) or while writing (write).
export function phaseOf(transportText: string): WritePhase {
  const text = transportText.toLowerCase();
  if (/ulanib bo.lmadi/u.test(text) || text.includes('manzil topilmadi') || text.includes('manzil noto')) {
    return 'connect';
  }
  return 'write';
}

export function failedResult(transportText: string): LocalResult {
  return { ok: false, phase: phaseOf(transportText), error: [...transportText].slice(0, RESULT_ERROR_MAX).join('') };
}

// The hub's failure of a cashier's request in the words of the outcome.
export function stuckErrorOf(status: number): StuckError {
  if (status === 0) return 'offline';
  if (status === 401) return 'session';
  if (status === 403) return 'forbidden';
  return 'other';
}

export function outcomeOfResult(result: LocalResult, reported: boolean): StuckOutcome {
  if (result.ok) return { kind: 'printed', reported };
  return result.phase === 'connect' ? { kind: 'unreachable' } : { kind: 'uncertain' };
}

// ---- The cashier's list ----

const MINUTE = 60;
const HOUR = 3_600;
const DAY = 86_400;
// A kitchen ticket older than this is not chosen by default: the guest may have left.
export const OLD_KITCHEN_SEC = 30 * MINUTE;

export function ageText(ageSec: number): { key: string; n?: number } {
  if (ageSec < MINUTE) return { key: 'spAgeNow' };
  if (ageSec < HOUR) return { key: 'spAgeMin', n: Math.floor(ageSec / MINUTE) };
  if (ageSec < DAY) return { key: 'spAgeHour', n: Math.floor(ageSec / HOUR) };
  return { key: 'spAgeDay', n: Math.floor(ageSec / DAY) };
}

export const isOldKitchen = (job: Pick<StuckJob, 'kind' | 'age_sec'>): boolean =>
  job.kind === 'kitchen' && job.age_sec > OLD_KITCHEN_SEC;

export const KIND_KEYS: Record<PrintKind, string> = {
  kitchen: 'spKindKitchen',
  receipt: 'spKindReceipt',
  report: 'spKindReceipt',
  prebill: 'spKindPrebill',
};

// The line's words: kind, place, printer (the place as the table, or "#" and
// the order number).
export function jobLineParts(job: StuckJob, kindText: string): string[] {
  const place = job.table ?? (job.order_number ? `#${job.order_number}` : null);
  return [kindText, place, job.printer.name].filter((p): p is string => !!p);
}

export function outcomeKey(outcome: StuckOutcome): string {
  switch (outcome.kind) {
    case 'printed':
      return 'spDone';
    case 'taken':
      return 'spTaken';
    case 'unreachable':
      return 'spUnreachable';
    case 'uncertain':
      return 'spUncertain';
    case 'error':
      return 'serverUnreachable';
  }
}

// The jobs that stay undelivered after printing: without an outcome,
// unreachable, or failed. Uncertain ones leave too: never again without a person.
export function stillStuck<T extends { id: string }>(
  jobs: readonly T[],
  outcomes: ReadonlyMap<string, StuckOutcome>,
): T[] {
  return jobs.filter((job) => {
    const o = outcomes.get(job.id);
    return !o || o.kind === 'unreachable' || o.kind === 'error';
  });
}

// When printing ends: what stays on the list, and whether the list closes
// (nothing stays and everything went out, printed here or by someone else).
export function printingEnd<T extends { id: string }>(
  jobs: readonly T[],
  outcomes: ReadonlyMap<string, StuckOutcome>,
): { remaining: T[]; close: boolean } {
  const remaining = stillStuck(jobs, outcomes);
  const allOut = [...outcomes.values()].every((o) => o.kind === 'printed' || o.kind === 'taken');
  return { remaining, close: remaining.length === 0 && allOut };
}

// Printing stops on these: the rest would fail the same way.
export const stopsTheRest = (outcome: StuckOutcome): boolean =>
  outcome.kind === 'error' && (outcome.error === 'session' || outcome.error === 'offline');

// ---- Reading the hub's answers ----

const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const KINDS: readonly string[] = ['kitchen', 'receipt', 'prebill', 'report'];

export function stuckJobOf(raw: unknown): StuckJob | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const id = text(r.id);
  if (!id) return null;
  const p = (typeof r.printer === 'object' && r.printer !== null ? r.printer : {}) as Record<string, unknown>;
  const port = typeof r.port === 'number' && Number.isInteger(r.port) ? r.port : null;
  return {
    id,
    kind: KINDS.includes(r.kind as string) ? (r.kind as PrintKind) : 'receipt',
    printer: { id: text(p.id) ?? '', name: text(p.name) ?? '', address: text(p.address) },
    attempts: count(r.attempts),
    error: text(r.error),
    created_at: text(r.created_at) ?? '',
    age_sec: count(r.age_sec),
    table: text(r.table),
    order_number: text(r.order_number) ?? (typeof r.order_number === 'number' ? String(r.order_number) : null),
    source_ref: text(r.source_ref),
    host: text(r.host) || null,
    port,
    bytes_b64: text(r.bytes_b64) ?? '',
  };
}

export function stuckJobsOf(raw: unknown): StuckJob[] {
  const list = (raw as { jobs?: unknown } | null)?.jobs;
  return Array.isArray(list) ? list.map(stuckJobOf).filter((j): j is StuckJob => j !== null) : [];
}

export function relayStatusOf(raw: unknown): RelayStatus | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const delivery = r.print_delivery;
  if (delivery !== 'relay' && delivery !== 'direct' && delivery !== 'pos') return null;
  return {
    print_delivery: delivery,
    bridge_online: r.bridge_online === true,
    bridge_seen_at: text(r.bridge_seen_at),
    queued: count(r.queued),
    leased: count(r.leased),
    failed_recent: count(r.failed_recent),
    stuck: count(r.stuck),
  };
}

export type RelayAlert = 'bridge' | 'failed' | null;

// The relay banner: only where a relay or this kind of terminal prints.
export function relayAlertOf(status: RelayStatus): RelayAlert {
  if (status.print_delivery === 'direct') return null;
  if (!status.bridge_online) return 'bridge';
  return (status.failed_recent ?? 0) > 0 ? 'failed' : null;
}
