// The amount keypad's rule, kept in the core so that every cash screen types
// money the same way: whole so'm, at most twelve digits.
import { callCore } from '../core/core';
import type { Tiyin } from '../core/money';

export type AmountKey = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '000' | 'back';

// The keys in the order the pad lays them out.
export const AMOUNT_KEYS: readonly AmountKey[] = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '000', '0', 'back'];

// The entry after one key; `replace` when the screen filled the amount in
// itself, so that the first digit starts a new amount.
export const amountKey = (entry: string, key: AmountKey, replace: boolean): string =>
  callCore('amountKey', [entry, key, replace]);

export const amountOfEntry = (entry: string): Tiyin => callCore('amountOfEntry', [entry]);

// An amount written back as an entry of whole so'm (a quick amount, the
// amount due), a part of a so'm rounded up so that it covers the amount.
export const entryOfAmount = (tiyin: Tiyin): string => (tiyin > 0 ? String(Math.ceil(tiyin / 100)) : '');
