// Language from the core: the glossary's texts with plural forms and
// placeholders, names in the chosen language, and the display formatting of
// money, numbers, durations, dates and phone numbers, which the terminal, the
// kitchen screen and the hub's printer write alike.
import { callCore } from './core';

export type Locale = 'uz' | 'ru' | 'en';
export type TermParams = Record<string, string | number>;
export type LocalNames = { uz?: string; ru?: string; en?: string } & Record<string, unknown>;
export type PluralCategory = 'one' | 'few' | 'many' | 'other';
// A day as "YYYY-MM-DD", or milliseconds since 1970 (its UTC day).
export type Day = string | number;

export interface LocaleMeta {
  name: string;
  htmlLang: string;
  group: string;
  decimal: string;
  currency: string;
  million: string;
  billion: string;
  minute: string;
  hour: string;
  weekdays: string[];
  weekdaysShort: string[];
  months: string[];
}

export const t = (key: string, locale: Locale, params?: TermParams): string =>
  callCore('t', params ? [key, locale, params] : [key, locale]);
export const termOrRaw = (value: string, locale: Locale): string => callCore('termOrRaw', [value, locale]);
export const localName = (names: LocalNames, locale: Locale): string => callCore('localName', [names, locale]);
export const resolveLocale = (
  candidates: readonly (string | null | undefined)[],
  allowed?: readonly Locale[],
): Locale => callCore('resolveLocale', [candidates.map((c) => c ?? null), allowed ?? null]);
export const isLocale = (value: unknown): value is Locale => callCore('isLocale', [value ?? null]);
export const pluralCategory = (n: number, locale: Locale): PluralCategory => callCore('pluralCategory', [n, locale]);
export const localeMeta = (locale: Locale): LocaleMeta => callCore('localeMeta', [locale]);

// Money arrives as whole tiyin.
export const formatAmount = (tiyin: number, locale: Locale): string => callCore('formatAmount', [tiyin, locale]);
export const formatMoney = (tiyin: number, locale: Locale): string => callCore('formatMoney', [tiyin, locale]);
export const formatMoneyCompact = (tiyin: number, locale: Locale): string =>
  callCore('formatMoneyCompact', [tiyin, locale]);
export const formatMoneyTiny = (tiyin: number, locale: Locale): string => callCore('formatMoneyTiny', [tiyin, locale]);

export const formatCount = (n: number, locale: Locale): string => callCore('formatCount', [n, locale]);
export const formatPercent = (bp: number, locale: Locale): string => callCore('formatPercent', [bp, locale]);
export const formatTenths = (tenths: number, locale: Locale): string => callCore('formatTenths', [tenths, locale]);
export const formatQuantity = (thousandths: number, locale: Locale): string =>
  callCore('formatQuantity', [thousandths, locale]);
export const formatDuration = (minutes: number, locale: Locale): string =>
  callCore('formatDuration', [minutes, locale]);
// Minutes as hours with one decimal: 450 → "7,5 soat".
export const hours = (minutes: number, locale: Locale): string => callCore('hours', [minutes, locale]);
export const formatTimer = (seconds: number): string => callCore('formatTimer', [seconds]);
export const formatOverdue = (seconds: number): string => callCore('formatOverdue', [seconds]);

export const formatDayLabel = (day: Day, locale: Locale): string => callCore('formatDayLabel', [day, locale]);
export const formatDateShort = (day: Day, locale: Locale): string => callCore('formatDateShort', [day, locale]);
export const formatDateLong = (day: Day, locale: Locale): string => callCore('formatDateLong', [day, locale]);
export const formatDateRange = (from: Day, to: Day, locale: Locale): string =>
  callCore('formatDateRange', [from, to, locale]);

export const phoneDigits = (text: string): string => callCore('phoneDigits', [text]);
export const formatPhoneLocal = (text: string): string => callCore('formatPhoneLocal', [text]);

// Quantities are thousandths (12,5 kg is 12 500); none is not zero.
export const quantityFromNumeric = (text: string | number | null | undefined): number | null =>
  callCore('quantityFromNumeric', [text ?? null]);
export const quantityToNumeric = (thousandths: number): string => callCore('quantityToNumeric', [thousandths]);
export const parseQuantity = (text: string): number => callCore('parseQuantity', [text]);
