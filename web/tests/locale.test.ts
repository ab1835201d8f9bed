import { describe, expect, it } from 'vitest';
import { CoreError } from '../src/core/core';
import { formatMoney, hours, localeMeta, quantityFromNumeric, resolveLocale, t } from '../src/core/locale';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('language and formatting, shared table with the native tests', () => {
  it.each(caseTable('locale.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  it('answer texts', () => {
    expect(t('perPersonLine', 'ru', { n: 4 })).toBe('На каждого (4\u00a0чел.)');
    expect(formatMoney(18_000_000, 'uz')).toBe('180\u00a0000\u00a0soʻm');
    expect(hours(450, 'en')).toBe('7.5\u00a0hours');
    expect(resolveLocale([undefined, 'ru-RU'])).toBe('ru');
    expect(localeMeta('en').weekdaysShort[0]).toBe('Mon');
    expect(quantityFromNumeric(undefined)).toBeNull();
  });

  it('throw the rule text as a CoreError', () => {
    expect(() => t('zFiscalLine', 'uz', { done: 1 })).toThrowError(new CoreError('t(zFiscalLine): {total} berilmagan'));
  });
});
