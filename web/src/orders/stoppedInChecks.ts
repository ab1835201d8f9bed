// Dishes already on open orders that a menu update put on the stop list: the
// waiters must tell the guests. After each new menu the banner either names
// them (at most three) or stays as it was.
import type { OrderLine, OrderState } from '../core/orders';

export const STOPPED_NAMES_MAX = 3;

// The ids of the dishes a menu has on the stop list.
export const stoppedIds = (items: readonly { id: string; stopped?: boolean }[]): ReadonlySet<string> =>
  new Set(items.filter((i) => i.stopped === true).map((i) => i.id));

// The banner's names after a menu update from `before` to `after` (the stopped
// dish ids): none stopped any more clears it; a dish newly stopped names the
// distinct stopped dishes on the open orders' live lines; otherwise null, the
// banner stays as it is.
export function stoppedInChecks(
  before: ReadonlySet<string>,
  after: ReadonlySet<string>,
  orders: readonly OrderState[],
  nameOf: (line: OrderLine) => string,
): string[] | null {
  if (after.size === 0) return [];
  if ([...after].every((id) => before.has(id))) return null;
  const names = new Set<string>();
  for (const order of orders) {
    for (const line of order.lines) {
      if (line.status !== 'voided' && after.has(line.menuItemId)) names.add(nameOf(line));
    }
  }
  return [...names].slice(0, STOPPED_NAMES_MAX);
}
