import { afterEach, describe, expect, it } from 'vitest';
import { CoreError } from '../src/core/core';
import {
  type CalcInput,
  calcCheck,
  calcFromSettings,
  calcRefund,
  currentCalc,
  setTakeawayServiceBp,
  setTenantCalc,
  splitAmount,
  splitEqual,
  takeawayBpFrom,
  takeawayServiceBp,
} from '../src/core/checkCalc';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('check calculation, shared table with the native tests', () => {
  it.each(caseTable('check_calc.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  const example: CalcInput = {
    lines: [
      { qty: 2, unit_price: 4_500_000 },
      { qty: 1, unit_price: 3_000_000, modifiers: [{ price: 500_000 }] },
    ],
    check_discount: { type: 'percent', value_bp: 1_000 },
    service_charge_bp: 1_000,
    tax: { rate_bp: 1_200, inclusive: true },
    payment: { tender: 'cash', rounding_unit: 100_000 },
  };

  it('calculate, split and refund', () => {
    const calc = calcCheck(example);
    expect(calc.payable).toBe(12_400_000);
    expect(calc.tax_breakdown).toEqual([{ rate_bp: 1_200, base: 12_375_000, tax: 1_325_893 }]);
    expect(calcRefund(calc, [0]).refund_grand_total).toBe(8_910_000);
    expect(splitEqual(100_001, 3)).toEqual([33_335, 33_333, 33_333]);
    expect(splitAmount(1_000, [1_000])).toEqual([1_000, 0]);
  });

  it('throw the rule text as a CoreError', () => {
    expect(() => splitEqual(10, 0)).toThrowError(new CoreError('splitEqual: n < 1'));
    expect(() => splitAmount(1_000, [1_001])).toThrowError(new CoreError('splitAmount: summa grand_total dan katta'));
  });
});

describe('settings holders', () => {
  afterEach(() => {
    setTenantCalc({ taxRateBp: 1_200, taxInclusive: true, serviceChargeBp: 0, cashRoundingUnit: 100_000 });
    setTakeawayServiceBp(0);
  });

  it('start at the built-in default and report real changes only', () => {
    expect(currentCalc()).toEqual({
      taxRateBp: 1_200,
      taxInclusive: true,
      serviceChargeBp: 0,
      cashRoundingUnit: 100_000,
    });
    const tenant = calcFromSettings({ tax: { rate_bp: 1_500 }, service_charge: { enabled: true, rate_bp: 1_000 } });
    expect(setTenantCalc(tenant)).toBe(true);
    expect(setTenantCalc({ ...tenant })).toBe(false);
    expect(currentCalc()).toEqual(tenant);
  });

  it.each([
    [2_500, 2_500],
    [5_001, 0],
    [12.5, 0],
    [-1, 0],
    [Number.NaN, 0],
    ['1000', 0],
    [undefined, 0],
  ])('takeaway rate %s is stored as %s', (value, stored) => {
    setTakeawayServiceBp(777);
    setTakeawayServiceBp(value);
    expect(takeawayServiceBp()).toBe(stored);
  });

  it('take the takeaway rate from the settings whether the service charge is on or not', () => {
    expect(takeawayBpFrom({ service_charge: { enabled: false, takeaway_rate_bp: 700 } })).toBe(700);
    expect(takeawayBpFrom({})).toBe(0);
  });
});
