// The money of one check on the payment screen, all from the core's rules:
// the totals with the chosen tender, what is left to pay, and the payment a
// tap would take.
import type { CalcResult } from '../core/checkCalc';
import type { TenderType } from '../core/events';
import type { Tiyin } from '../core/money';
import {
  type CheckState,
  type OrderState,
  type PartPlan,
  configOf,
  paymentTotals,
  planPart,
  remainingOf,
} from '../core/orders';

// The tenders of the one-payment pad; QR goes to the hub as "click".
export type PadTender = 'cash' | 'card' | 'click';
export const PAD_TENDERS: readonly PadTender[] = ['cash', 'card', 'click'];

// Quick cash amounts besides "Exact": 200 000 and 500 000 so'm.
export const QUICK_CASH: readonly Tiyin[] = [20_000_000, 50_000_000];

export interface CheckMoney {
  // This check alone with the chosen tender (cash rounds, others never).
  totals: CalcResult;
  // What is still unpaid, before any cash rounding.
  remaining: Tiyin;
  roundingUnit: Tiyin;
}

export function checkMoney(state: OrderState, check: CheckState, tender: TenderType): CheckMoney {
  const totals = paymentTotals(state, tender, check.checkId);
  const card = tender === 'cash' ? paymentTotals(state, 'card', check.checkId) : totals;
  return { totals, remaining: remainingOf(card.grand_total, check), roundingUnit: configOf(state).cashRoundingUnit };
}

// The payment that closes the check in one go, or null while the cash handed
// over is short (or nothing is left to pay).
export function closingPlan(money: CheckMoney, tender: PadTender, received: Tiyin): PartPlan | null {
  const entered = tender === 'cash' ? received : money.remaining;
  const plan = planPart(tender, entered, money.remaining, money.roundingUnit);
  return plan?.final ? plan : null;
}

// What the cash pad shows under "Received": the change, or how much is missing.
export function cashLine(money: CheckMoney, received: Tiyin): { change: Tiyin } | { short: Tiyin } {
  const plan = closingPlan(money, 'cash', received);
  return plan ? { change: plan.change } : { short: money.totals.payable - received };
}

// The check to show first: the first unpaid one.
export const firstUnpaid = (state: OrderState): CheckState | undefined => state.checks.find((c) => c.status !== 'paid');
