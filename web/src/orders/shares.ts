// Waiter shares: the servers' part of an order split equally, or by hand in
// percents that add up to exactly 100 %. The rules of the shares dialog and
// the step that records a new split.
import { type EventContext, serverSharesSetEvent } from '../core/events';
import type { Locale } from '../core/locale';
import { type OrderState, type ServerShare, sharesMode, withShares } from '../core/orders';
import type { OrderStep } from './openOrders';

export type SharesMode = 'equal' | 'manual';

// The whole split: 100 % in basis points.
export const SHARES_TOTAL_BP = 10_000;

// "70", "33,5", "33.33" → basis points; null unless a percent of at most two
// decimals, comma or point, no more than 100.
export function parsePercent(text: string): number | null {
  const m = /^(\d{1,3})(?:[.,](\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  const bp = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bp <= SHARES_TOTAL_BP ? bp : null;
}

// Basis points as the field shows them: 7 000 → "70", 3 350 → "33,5".
export function percentText(bp: number, locale: Locale): string {
  const whole = Math.floor(bp / 100);
  const part = bp % 100;
  if (part === 0) return String(whole);
  const decimals = String(part).padStart(2, '0').replace(/0$/, '');
  return `${whole}${locale === 'en' ? '.' : ','}${decimals}`;
}

// 10 000 bp divided among the servers, the remainder 1 bp each to the first.
export function evenSplit(ids: readonly string[]): ServerShare[] {
  const base = Math.floor(SHARES_TOTAL_BP / ids.length);
  const rest = SHARES_TOTAL_BP - base * ids.length;
  return ids.map((id, i) => ({ employee_id: id, share_bp: base + (i < rest ? 1 : 0) }));
}

// What the manual mode starts from: the split in force when it covers every
// server who shares, else an even one.
export function proposal(sharers: readonly string[], current: Readonly<Record<string, number>> | undefined) {
  const covered = current !== undefined && sharers.every((id) => Number.isInteger(current[id]));
  return covered ? sharers.map((id) => ({ employee_id: id, share_bp: current[id] })) : evenSplit(sharers);
}

// The percent fields by server.
export type ShareFields = Readonly<Record<string, string>>;

export const fieldsOf = (shares: readonly ServerShare[], locale: Locale): ShareFields =>
  Object.fromEntries(shares.map((s) => [s.employee_id, percentText(s.share_bp, locale)]));

// One field typed; with exactly two servers a valid percent fills the other
// with the rest of 100 %.
export function typed(fields: ShareFields, sharers: readonly string[], id: string, text: string, locale: Locale) {
  const next = { ...fields, [id]: text };
  const bp = parsePercent(text);
  const other = sharers.length === 2 ? sharers.find((s) => s !== id) : undefined;
  if (other !== undefined && bp !== null) next[other] = percentText(SHARES_TOTAL_BP - bp, locale);
  return next;
}

// The split the fields give, in server order: every field a percent and the
// total exactly 100 %; otherwise null.
export function manualShares(sharers: readonly string[], fields: ShareFields): ServerShare[] | null {
  const shares = sharers.map((id) => ({ employee_id: id, share_bp: parsePercent(fields[id] ?? '') }));
  if (shares.some((s) => s.share_bp === null)) return null;
  const list = shares as ServerShare[];
  return list.reduce((sum, s) => sum + s.share_bp, 0) === SHARES_TOTAL_BP ? list : null;
}

// What saving would send: the list (or null for equal shares), or why not.
export type SharesPlan = { shares: ServerShare[] | null } | 'needTwo' | 'invalid' | 'unchanged';

export function sharesPlan(
  sharers: readonly string[],
  current: Readonly<Record<string, number>> | undefined,
  mode: SharesMode,
  fields: ShareFields,
): SharesPlan {
  if (sharers.length < 2) return 'needTwo';
  const manualNow = current !== undefined && Object.keys(current).length > 0;
  if (mode === 'equal') return manualNow ? { shares: null } : 'unchanged';
  const shares = manualShares(sharers, fields);
  if (!shares) return 'invalid';
  const same = manualNow && shares.every((s) => current[s.employee_id] === s.share_bp);
  return same ? 'unchanged' : { shares };
}

// The reasons offered for a split by hand, and for going back to equal shares.
export const SHARE_REASONS: Readonly<Record<SharesMode, readonly string[]>> = {
  manual: ['shareReasonMoreWork', 'shareReasonChanged', 'reasonOther'],
  equal: ['shareReasonBackEqual', 'reasonOther'],
};

// The reason as sent: its text, then ": " and the note when there is one.
export function sentReason(reason: string, note: string): string {
  const extra = note.trim();
  return extra ? `${reason}: ${extra}` : reason;
}

// order.server_shares_set: a list naming every server who shares and adding
// up to 100 %, or null back to equal shares; always with its reason. A list
// the core does not take, or no change, sends nothing.
export function sharesStep(
  state: OrderState,
  shares: ServerShare[] | null,
  reason: string,
  authorizedBy: string | undefined,
  context: EventContext,
): OrderStep | null {
  const why = reason.trim();
  if (!why || (shares === null && sharesMode(state) === 'equal')) return null;
  const next = withShares(state, shares);
  if (next === state) return null;
  const payload = { shares, reason: why, ...(authorizedBy ? { authorized_by: authorizedBy } : {}) };
  return { state: next, events: [serverSharesSetEvent(state.orderId, payload, context)] };
}
