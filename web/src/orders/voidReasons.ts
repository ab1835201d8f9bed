// The reasons a dish is removed or voided for: the owner's catalogue from the
// reference, or the four built-in ones when the owner has none.
import type { LocalNames } from '../core/locale';
import type { Texts } from '../i18n/texts';

// A row of the reference's `void_reasons`.
export interface VoidReasonRow {
  key?: string | null;
  name?: LocalNames | null;
  sort_order?: number | null;
}

// The rows as the hub sent them: an entry that is not an object, or whose
// key or name has the wrong shape, is left out rather than trusted.
export function voidReasonRows(raw: unknown): VoidReasonRow[] {
  if (!Array.isArray(raw)) return [];
  const isObject = (v: unknown): v is Record<string, unknown> =>
    typeof v === 'object' && v !== null && !Array.isArray(v);
  return raw.filter(isObject).flatMap((row): VoidReasonRow[] => {
    const { key, name, sort_order: sortOrder } = row;
    if (key != null && typeof key !== 'string') return [];
    if (name != null && !isObject(name)) return [];
    const names = name ? Object.fromEntries(Object.entries(name).filter(([, v]) => typeof v === 'string')) : null;
    return [{ key: key ?? null, name: names, sort_order: typeof sortOrder === 'number' ? sortOrder : null }];
  });
}

// What the button shows and what the event carries.
export interface VoidReason {
  value: string;
  label: string;
}

// The built-in reasons, sent as their keys.
export const BUILTIN_VOID_REASONS = [
  'reasonGuestChanged',
  'reasonEnteredByMistake',
  'reasonTookTooLong',
  'reasonQualityIssue',
] as const;

// A row with a key shows the glossary's text and sends the key; one without
// shows and sends its name in the interface language, else in Uzbek. Rows
// that come to nothing are dropped.
function reasonOf(row: VoidReasonRow, texts: Texts): VoidReason | null {
  const key = row.key?.trim();
  if (key) return { value: key, label: texts.t(key) };
  const names = row.name ?? {};
  const name = (names[texts.locale]?.trim() || names.uz?.trim()) ?? '';
  return name ? { value: name, label: name } : null;
}

export function voidReasons(rows: readonly VoidReasonRow[] | null | undefined, texts: Texts): VoidReason[] {
  const own = [...(rows ?? [])]
    .sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0))
    .map((row) => reasonOf(row, texts))
    .filter((r): r is VoidReason => r !== null);
  return own.length > 0 ? own : BUILTIN_VOID_REASONS.map((key) => ({ value: key, label: texts.t(key) }));
}
