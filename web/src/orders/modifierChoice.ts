// The choice dialog of a dish with modifier groups, as a model: which
// modifiers are chosen per group, the rules of a tap, and what goes on the line.
import type { OrderModifier } from '../core/orders';
import type { ModifierGroup } from './menu';

// Group id → chosen modifier ids, in the order they were tapped.
export type Chosen = Readonly<Record<string, readonly string[]>>;

const single = (group: ModifierGroup) => group.maxSelect === 1;

// A single choice replaces the previous one, and a required one cannot be
// cleared by tapping it again; a multiple choice stops at its maximum.
export function toggleModifier(chosen: Chosen, group: ModifierGroup, modifierId: string): Chosen {
  const now = chosen[group.id] ?? [];
  const has = now.includes(modifierId);
  let next: readonly string[];
  if (single(group)) {
    if (has && group.required) return chosen;
    next = has ? [] : [modifierId];
  } else if (has) {
    next = now.filter((id) => id !== modifierId);
  } else {
    if (group.maxSelect !== null && now.length >= group.maxSelect) return chosen;
    next = [...now, modifierId];
  }
  return { ...chosen, [group.id]: next };
}

// A required group holds at least one choice (or its minimum).
export const missingRequired = (groups: readonly ModifierGroup[], chosen: Chosen): boolean =>
  groups.some((g) => g.required && (chosen[g.id]?.length ?? 0) < Math.max(1, g.minSelect));

// The line's modifiers in group order, named in the tenant's main language.
export function chosenModifiers(groups: readonly ModifierGroup[], chosen: Chosen): OrderModifier[] {
  return groups.flatMap((g) =>
    g.modifiers
      .filter((m) => chosen[g.id]?.includes(m.id))
      .map((m) => ({ modifierId: m.id, groupId: g.id, name: m.name.uz, price: m.price })),
  );
}
