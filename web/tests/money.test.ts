import { describe, expect, it } from 'vitest';
import { CoreError, callCoreRaw, coreVersion } from '../src/core/core';
import { cashHandover, mulQty, perPersonShare, roundToUnit, taxInclusive } from '../src/core/money';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('money rules, shared table with the native tests', () => {
  it.each(caseTable('money.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  it('answer numbers', () => {
    expect(taxInclusive(12_375_000, 1_200)).toBe(1_325_893);
    expect(mulQty(1.1, 1_500_000)).toBe(1_650_000);
    expect(roundToUnit(4_730_001)).toBe(4_730_001);
  });

  it('throw the rule text as a CoreError', () => {
    expect(() => perPersonShare(100, 0)).toThrowError(new CoreError('perPersonShare: kishi soni butun ≥ 1'));
    expect(() => cashHandover(10, 11)).toThrow(CoreError);
  });
});

describe('the module boundary never traps', () => {
  it.each([
    ['unknown function', 'noSuchRule', '[]', 'unknown function: noSuchRule'],
    ['malformed JSON', 'pct', '[1,', 'arguments are not valid JSON'],
    ['not an array', 'pct', '"x"', 'arguments must be a JSON array'],
    ['wrong type', 'pct', '[{}, 1]', 'argument 1 must be an integer'],
  ])('%s answers an error value', (_, name, args, error) => {
    expect(JSON.parse(callCoreRaw(name, args))).toEqual({ error });
    // The module still works after a refused call.
    expect(JSON.parse(callCoreRaw('pct', '[12500000, 1000]'))).toEqual({ ok: 1_250_000 });
  });

  it('reports the product version', () => {
    expect(coreVersion()).toBe('0.3.15');
  });
});
