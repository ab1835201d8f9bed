// The terminal's colours, computed from the brand colour. Tonal palettes in the
// HCT colour space give every role one tone for the light and one for the dark
// theme; the page gets them as CSS custom properties written with light-dark(),
// so the document's colour scheme (light, dark or the system's) picks the side.
import { Hct, TonalPalette, argbFromHex, hexFromArgb } from '@material/material-color-utilities';
import { CONNECTION_MARKS } from '../shell/connection.ts';

// Our burgundy.
export const BRAND = '#8a1c33';

export interface Palettes {
  primary: TonalPalette;
  neutral: TonalPalette;
  neutralVariant: TonalPalette;
  success: TonalPalette;
  warning: TonalPalette;
  danger: TonalPalette;
  info: TonalPalette;
  comped: TonalPalette;
}

const hueOf = (hex: string) => Hct.fromInt(argbFromHex(hex)).hue;
const turn = (hue: number, by: number) => (((hue + by) % 360) + 360) % 360;

// Every hue follows from the brand, except success and warning, which take the
// hues of the connection marks (olive "Hub", saffron "No internet") so a state
// reads the same everywhere. Danger is a clear red a little warmer than the
// brand, so a destructive action never looks like the primary one.
export function palettes(brand: string): Palettes {
  const key = Hct.fromInt(argbFromHex(brand));
  const hue = key.hue;
  return {
    primary: TonalPalette.fromHueAndChroma(hue, Math.max(key.chroma, 48)),
    // Warm greys: the brand's hue leaning towards amber, barely tinted.
    neutral: TonalPalette.fromHueAndChroma(turn(hue, 45), 3),
    neutralVariant: TonalPalette.fromHueAndChroma(turn(hue, 45), 7),
    success: TonalPalette.fromHueAndChroma(hueOf(CONNECTION_MARKS.online.light), 48),
    warning: TonalPalette.fromHueAndChroma(hueOf(CONNECTION_MARKS['no-internet'].light), 52),
    danger: TonalPalette.fromHueAndChroma(turn(hue, 14), 80),
    info: TonalPalette.fromHueAndChroma(turn(hue, 240), 44),
    comped: TonalPalette.fromHueAndChroma(turn(hue, 300), 40),
  };
}

type PaletteName = keyof Palettes;
// One role: its palette and its tone in the light and in the dark theme.
type Role = readonly [PaletteName, number, number];

// A strong colour for text, icons, edges and solid fills, the colour on it, a
// tinted fill, and the text on that fill.
function family(
  name: string,
  palette: PaletteName,
  strong: readonly [number, number] = [40, 80],
): Record<string, Role> {
  return {
    [name]: [palette, ...strong],
    [`on-${name}`]: [palette, 100, 20],
    [`${name}-container`]: [palette, 90, 30],
    [`on-${name}-container`]: [palette, 10, 90],
  };
}

// Table and order-line states: one family each, named after the state.
export const TABLE_STATES: Record<string, PaletteName> = {
  free: 'success',
  occupied: 'primary',
  paying: 'warning',
  reserved: 'info',
  dirty: 'neutralVariant',
  unknown: 'neutral',
};
export const LINE_STATES: Record<string, PaletteName> = {
  new: 'info',
  sent: 'success',
  held: 'warning',
  voided: 'danger',
  comped: 'comped',
};

export const ROLES: Record<string, Role> = {
  surface: ['neutral', 96, 6],
  'surface-raised': ['neutral', 100, 12],
  'surface-overlay': ['neutral', 100, 17],
  'surface-sunken': ['neutral', 92, 4],
  'on-surface': ['neutral', 10, 90],
  muted: ['neutralVariant', 30, 80],
  outline: ['neutralVariant', 50, 60],
  'outline-soft': ['neutralVariant', 87, 24],
  brand: ['primary', 30, 80],
  // The brand's own deep panel (the sign-in side, the waiting screen) and its text.
  'brand-surface': ['primary', 25, 15],
  'on-brand-surface': ['primary', 100, 92],
  focus: ['info', 50, 70],
  // The primary action is the brand's own deep burgundy in the light theme.
  ...family('primary', 'primary', [30, 80]),
  ...family('success', 'success'),
  ...family('warning', 'warning'),
  ...family('danger', 'danger'),
  ...family('info', 'info'),
  ...Object.fromEntries(
    Object.entries(TABLE_STATES).flatMap(([state, p]) => Object.entries(family(`table-${state}`, p))),
  ),
  ...Object.fromEntries(
    Object.entries(LINE_STATES).flatMap(([state, p]) => Object.entries(family(`line-${state}`, p))),
  ),
};

export const hexOf = (p: TonalPalette, tone: number) => hexFromArgb(p.tone(tone));

// The colour roles as one `:root` rule.
export function paletteCss(brand: string): string {
  const p = palettes(brand);
  const lines = Object.entries(ROLES).map(
    ([name, [palette, light, dark]]) =>
      `  --${name}: light-dark(${hexOf(p[palette], light)}, ${hexOf(p[palette], dark)});`,
  );
  return `:root {\n${lines.join('\n')}\n}\n`;
}
