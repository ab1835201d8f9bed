// Whether a table needs cleaning, as this terminal last heard: the hall's
// rows from the hub, overridden per table by this terminal's own "cleaned"
// (shown at once) and by the hub's realtime table-state messages. The latest
// word on a table wins until the terminal closes.
import type { TableRow } from '../store/store';

export type DirtOverrides = ReadonlyMap<string, string | null>;

export function withDirt(tables: readonly TableRow[], overrides: DirtOverrides): readonly TableRow[] {
  if (overrides.size === 0) return tables;
  return tables.map((t) => (overrides.has(t.id) ? { ...t, dirtySince: overrides.get(t.id) ?? null } : t));
}

export const overriding = (overrides: DirtOverrides, tableId: string, dirtySince: string | null): DirtOverrides =>
  new Map(overrides).set(tableId, dirtySince);
