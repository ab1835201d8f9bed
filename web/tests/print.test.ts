import { describe, expect, it } from 'vitest';
import { missingGlyphs, qrModules, renderPlain, renderPrint, type PrintSpec } from '../src/core/print';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe.each(['print_layout.json', 'escpos.json', 'raster.json', 'qr.json'])(
  'paper documents, shared table %s with the native tests',
  (file) => {
    it.each(caseTable(file).map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
  },
);

describe('typed wrappers', () => {
  const spec: PrintSpec = {
    template: 'receipt',
    big: 'Kavrol',
    lines: [{ text: 'Toʻlovga', right: '159 500', bold: true }],
    footer: ['Rahmat!'],
  };

  it('lay out and render a document', () => {
    expect(renderPlain(spec, 32)).toEqual([
      '     Kavrol',
      "To'lovga                 159 500",
      '-'.repeat(32),
      'Rahmat!',
    ]);
    const raster = renderPrint(spec, { width_mm: 80, codepage: null, render_mode: 'raster' });
    expect(raster.slice(0, 4)).toEqual([0x1b, 0x40, 0x1d, 0x76]);
    expect(raster.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)).toBe(true);
  });

  it('check texts and draw QR codes', () => {
    expect(missingGlyphs('Oʻzbek ў')).toEqual(['ў']);
    expect(qrModules('https://kavrol.uz').size).toBe(21);
  });
});
