import { describe, expect, it } from 'vitest';
import { Hct, argbFromHex } from '@material/material-color-utilities';
import { BRAND, LINE_STATES, ROLES, TABLE_STATES, hexOf, paletteCss, palettes } from '../src/theme/palette';
import { CONNECTION_MARKS } from '../src/shell/connection';

// WCAG relative luminance and contrast ratio.
function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const p = palettes(BRAND);
const THEMES = [
  ['light', 1],
  ['dark', 2],
] as const;
const colour = (role: string, side: 1 | 2) => {
  const r = ROLES[role];
  if (!r) throw new Error(`no role ${role}`);
  return hexOf(p[r[0]], r[side]);
};

const FAMILIES = [
  'primary',
  'success',
  'warning',
  'danger',
  'info',
  ...Object.keys(TABLE_STATES).map((s) => `table-${s}`),
  ...Object.keys(LINE_STATES).map((s) => `line-${s}`),
];
const SURFACES = ['surface', 'surface-raised', 'surface-overlay'];

describe.each(THEMES)('the %s theme meets WCAG AA', (_name, side) => {
  const pairs: [string, string, number][] = [
    ...SURFACES.flatMap((s): [string, string, number][] => [
      ['on-surface', s, 4.5],
      ['muted', s, 4.5],
      ['outline', s, 3],
      ['focus', s, 3],
      // The strong colours are text too (a danger message, the word "Free").
      ...FAMILIES.map((f): [string, string, number] => [f, s, 4.5]),
    ]),
    ...FAMILIES.flatMap((f): [string, string, number][] => [
      [`on-${f}-container`, `${f}-container`, 4.5],
      [`on-${f}`, f, 4.5],
    ]),
    ['on-brand-surface', 'brand-surface', 4.5],
  ];
  it.each(pairs)('%s on %s at least %s:1', (fg, bg, least) => {
    expect(contrast(colour(fg, side), colour(bg, side))).toBeGreaterThanOrEqual(least);
  });

  it('the connection marks stand out from the top bar (3:1 for a mark)', () => {
    for (const mark of Object.values(CONNECTION_MARKS)) {
      const c = side === 1 ? mark.light : mark.dark;
      expect(contrast(c, colour('surface-raised', side))).toBeGreaterThanOrEqual(3);
    }
  });
});

describe('the colour roles', () => {
  it('are written once each, with a light and a dark side', () => {
    const css = paletteCss(BRAND);
    for (const role of Object.keys(ROLES))
      expect(css).toMatch(new RegExp(`^  --${role}: light-dark\\(#[0-9a-f]{6}, #[0-9a-f]{6}\\);$`, 'm'));
    expect(css.match(/^ {2}--/gm)?.length).toBe(Object.keys(ROLES).length);
  });

  it('the primary colour keeps the brand hue, and danger is a different colour', () => {
    expect(Math.abs(p.primary.hue - Hct.fromInt(argbFromHex(BRAND)).hue)).toBeLessThan(1);
    for (const side of [1, 2] as const) expect(colour('primary', side)).not.toBe(colour('danger', side));
  });
});
