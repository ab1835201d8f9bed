// The shell's note of stopped dishes on open orders, recomputed on every menu
// the terminal receives after the one it started with; "close" hides it until
// the next update that stops a dish.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { OrderLine, OrderMap } from '../core/orders';
import type { PreparedMenu } from '../orders/menu';
import { stoppedIds, stoppedInChecks } from '../orders/stoppedInChecks';

export interface StoppedInChecks {
  names: readonly string[];
  seen(): void;
}

export function useStoppedInChecks(
  menu: PreparedMenu,
  orders: OrderMap,
  nameOf: (line: OrderLine) => string,
): StoppedInChecks {
  const [names, setNames] = useState<readonly string[]>([]);
  const before = useRef<ReadonlySet<string> | null>(null);
  const live = useRef({ orders, nameOf });
  live.current = { orders, nameOf };
  useEffect(() => {
    const after = stoppedIds(menu.items);
    const previous = before.current;
    before.current = after;
    if (previous === null) return;
    const next = stoppedInChecks(previous, after, Object.values(live.current.orders), live.current.nameOf);
    if (next !== null) setNames(next);
  }, [menu]);
  return { names, seen: () => setNames([]) };
}
