// Device preferences: this device's look and language, kept in its local
// storage and never sent to the hub. A value outside its list reads as the
// default; blocked storage gives defaults and drops writes.
import type { FormFactor } from './formFactor';

export type Locale = 'uz' | 'ru' | 'en';
export type Theme = 'auto' | 'light' | 'dark';
export type Look = 'a' | 'b';
export type HelpMode = 'inherit' | 'on' | 'off';

export const SCREEN_SCALES = [70, 78, 85, 90, 100, 110] as const;
export type ScreenScale = (typeof SCREEN_SCALES)[number];

export const PREF_LOCALE = 'pos.locale';
export const PREF_THEME = 'pos.theme';
export const PREF_LOOK = 'pos.look';
export const PREF_SCREEN_SCALE = 'pos.screenScale';
export const PREF_HELP_MODE = 'pos.help.mode';
export const PREF_READY_ALERTS = 'pos.readyAlerts';

export type PrefStorage = Pick<Storage, 'getItem' | 'setItem'>;

export interface Preferences {
  locale: Locale;
  theme: Theme;
  look: Look;
  screenScale: ScreenScale;
  helpMode: HelpMode;
  readyAlerts: boolean;
}

function read(storage: PrefStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function oneOf<T extends string | number>(value: string | null, allowed: readonly T[], fallback: T): T {
  return allowed.find((a) => String(a) === value) ?? fallback;
}

export function defaultScale(form: FormFactor): ScreenScale {
  return form === 'phone' ? 100 : 78;
}

// Read once, before the first drawing.
export function readPreferences(storage: PrefStorage | null, form: FormFactor): Preferences {
  return {
    locale: oneOf(read(storage, PREF_LOCALE), ['uz', 'ru', 'en'] as const, 'uz'),
    theme: oneOf(read(storage, PREF_THEME), ['auto', 'light', 'dark'] as const, 'light'),
    look: oneOf(read(storage, PREF_LOOK), ['a', 'b'] as const, 'a'),
    screenScale: oneOf(read(storage, PREF_SCREEN_SCALE), SCREEN_SCALES, defaultScale(form)),
    helpMode: oneOf(read(storage, PREF_HELP_MODE), ['inherit', 'on', 'off'] as const, 'inherit'),
    readyAlerts: read(storage, PREF_READY_ALERTS) !== 'off',
  };
}

// Writes a preference; a storage that refuses keeps the choice for this session only.
export function writePreference(storage: PrefStorage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // blocked or full storage: the choice lasts for the session
  }
}

const LANGUAGE_TAG: Record<Locale, string> = { uz: 'uz-Latn', ru: 'ru', en: 'en' };

// Publishes language, theme and style on the document root.
export function applyLook(root: HTMLElement, prefs: Pick<Preferences, 'locale' | 'theme' | 'look'>): void {
  root.lang = LANGUAGE_TAG[prefs.locale];
  if (prefs.theme === 'auto') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', prefs.theme);
  root.setAttribute('data-pos-style', prefs.look);
}
