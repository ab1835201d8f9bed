import { describe, expect, it } from 'vitest';
import { type AmountKey, amountKey, amountOfEntry, entryOfAmount } from '../src/payment/amountKeys';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('amount keypad, shared table with the native tests', () => {
  it.each(caseTable('amount_keys.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typing on the pad', () => {
  const type = (keys: AmountKey[], start = '', replace = false) =>
    keys.reduce((entry, key, i) => amountKey(entry, key, replace && i === 0), start);

  it.each([
    ['47 300 so’m typed', ['4', '7', '3', '0', '0'], '', false, 4_730_000],
    ['thirteen nines keep twelve', Array<AmountKey>(13).fill('9'), '', false, 99_999_999_999_900],
    ['a digit over a filled-in amount starts anew', ['5', '000'], '47300', true, 500_000],
    ['back-space past the first digit leaves nothing', ['back', 'back', 'back'], '47', false, 0],
  ] as const)('%s', (_, keys, start, replace, tiyin) => {
    expect(amountOfEntry(type([...keys], start, replace))).toBe(tiyin);
  });

  it('writes an amount back as whole so’m, a part of a so’m rounded up', () => {
    expect(entryOfAmount(4_700_000)).toBe('47000');
    expect(entryOfAmount(4_730_050)).toBe('47301');
    expect(entryOfAmount(0)).toBe('');
  });
});
