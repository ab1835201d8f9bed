// Money arithmetic from the core. Amounts are integer tiyin; rates are basis
// points (10 000 bp = 100 %). Every rounding of money goes through these.
import { callCore } from './core';

export type Tiyin = number;

export const rnd = (num: number, den: number): number => callCore('rnd', [num, den]);
export const pct = (amount: Tiyin, bp: number): Tiyin => callCore('pct', [amount, bp]);
export const taxInclusive = (base: Tiyin, bp: number): Tiyin => callCore('taxInclusive', [base, bp]);
export const taxExclusive = (base: Tiyin, bp: number): Tiyin => callCore('taxExclusive', [base, bp]);
export const roundToUnit = (amount: Tiyin, unit?: Tiyin): Tiyin => callCore('roundToUnit', [amount, unit ?? 0]);
export const mulQty = (qty: number, unitPrice: Tiyin): Tiyin => callCore('mulQty', [qty, unitPrice]);
export const perPersonShare = (totalTiyin: Tiyin, people: number): Tiyin =>
  callCore('perPersonShare', [totalTiyin, people]);
export const cashHandover = (countedTiyin: Tiyin, keptTiyin: Tiyin): Tiyin =>
  callCore('cashHandover', [countedTiyin, keptTiyin]);
export const som = (x: number): Tiyin => callCore('som', [x]);
