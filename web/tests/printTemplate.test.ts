import { describe, expect, it } from 'vitest';
import { renderPlain } from '../src/core/print';
import {
  buildReceiptSpec,
  checkTemplateConfig,
  defaultBlocks,
  zReportSpec,
  type ReceiptView,
} from '../src/core/printTemplate';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('document templates, shared table with the native tests', () => {
  it.each(caseTable('print_template.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  const view: ReceiptView = {
    brand: 'Kavrol',
    table: 'T3',
    time: '12:30',
    rows: [{ name: 'Osh', qty: 2, amount: 13_000_000 }],
    sums: { subtotal: 13_000_000, payable: 13_000_000, tax_amount: 1_392_857 },
    payment: { tender: 'card', received: 13_000_000 },
    locale: 'en',
  };

  it('build a receipt that lays out on paper', () => {
    const lines = renderPlain(buildReceiptSpec(view, null), 32);
    expect(lines).toContain('  2 x 65 000             130 000');
    expect(lines).toContain('Card                     130 000');
    expect(lines.at(-1)).toBe('Thank you! Come again');
  });

  it('check a configuration and accept the standard blocks', () => {
    expect(checkTemplateConfig('receipt', { copies: 9 })).toEqual({ ok: false, message: 'copies: 1..5 butun son' });
    expect(checkTemplateConfig('receipt', { blocks: defaultBlocks() }).ok).toBe(true);
  });

  it('print a Z report with the blind count hidden', () => {
    const spec = zReportSpec({
      brand: 'Kavrol',
      locale: 'ru',
      printedAt: '23:05',
      report: { business_day: '2025-09-15', cash_sales: 100_000_000, expected_amount: null, variance: null },
      terminal: { entered: true, card: { expected: 5_000_000, reported: 4_900_000, variance: -100_000 } },
    });
    const lines = renderPlain(spec, 32);
    expect(lines.filter((l) => l.startsWith('Ожидаемые наличные'))).toEqual([]);
    expect(lines.filter((l) => l.includes('Разница'))).toEqual(['  Разница                 -1 000']);
    expect(spec.lines.map((l) => l.text)).toContain('Карта');
    expect(lines.at(-1)).not.toBe('-'.repeat(32));
  });
});
