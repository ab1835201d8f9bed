// Language from the core: the glossary's texts with plural forms and
// placeholders, and names in the chosen language.
import { callCore } from './core';

export type Locale = 'uz' | 'ru' | 'en';
export type TermParams = Record<string, string | number>;
export type LocalNames = { uz?: string; ru?: string; en?: string } & Record<string, unknown>;

export const t = (key: string, locale: Locale, params?: TermParams): string =>
  callCore('t', params ? [key, locale, params] : [key, locale]);
export const termOrRaw = (value: string, locale: Locale): string => callCore('termOrRaw', [value, locale]);
export const localName = (names: LocalNames, locale: Locale): string => callCore('localName', [names, locale]);
