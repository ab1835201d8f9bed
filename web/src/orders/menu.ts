// The menu as the order screen uses it: prepared once per menu (dish and
// modifier-group maps by id, the shown categories), so a tap looks a dish up
// in constant time whatever the menu's size. Dish cards and the category
// navigation are pure views over it.
import { type StationRouting, routedStation } from '../core/courses';
import {
  type LayoutCategory,
  type NavCategory,
  type ShownCategory,
  activeCategoryOf,
  categoryScope,
  navCategories,
  visibleCategories,
} from '../core/floor';
import type { OrderState } from '../core/orders';
import type { LocalName, MenuItemRow, ModifierGroupRow } from '../store/store';

// What the boot result and the menu messages carry.
export interface MenuSource {
  categories: LayoutCategory[];
  items: MenuItemRow[];
  modifierGroups: ModifierGroupRow[];
  channelPrices?: unknown;
  routing?: unknown;
}

export interface Modifier {
  id: string;
  name: LocalName;
  price: number;
}

export interface ModifierGroup {
  id: string;
  name: LocalName;
  required: boolean;
  minSelect: number;
  // Null: no upper limit.
  maxSelect: number | null;
  modifiers: Modifier[];
}

// Price lists of the sales channels: channel code → dish id → price.
type ChannelPrices = Record<string, Record<string, number>>;

export type Channel = 'dine_in' | 'takeaway';
export const channelOf = (order: Pick<OrderState, 'takeaway'>): Channel => (order.takeaway ? 'takeaway' : 'dine_in');

function groupOf(row: ModifierGroupRow): ModifierGroup {
  const max = row.maxSelect;
  return {
    id: row.id,
    name: (row.name ?? { uz: '' }) as LocalName,
    required: row.required === true,
    minSelect: typeof row.minSelect === 'number' ? row.minSelect : 0,
    maxSelect: typeof max === 'number' && max > 0 ? max : null,
    modifiers: Array.isArray(row.modifiers) ? (row.modifiers as Modifier[]) : [],
  };
}

export class PreparedMenu {
  readonly categories: LayoutCategory[];
  readonly items: MenuItemRow[];
  readonly visible: ShownCategory[];
  private readonly dishes = new Map<string, MenuItemRow>();
  private readonly groups = new Map<string, ModifierGroup>();
  private readonly prices: ChannelPrices;
  private readonly routing: StationRouting | null;

  constructor(source: MenuSource) {
    this.categories = source.categories;
    this.items = source.items;
    for (const item of source.items) this.dishes.set(item.id, item);
    for (const row of source.modifierGroups) this.groups.set(row.id, groupOf(row));
    this.visible = visibleCategories(source.categories, source.items);
    this.prices = (source.channelPrices ?? {}) as ChannelPrices;
    this.routing = (source.routing ?? null) as StationRouting | null;
  }

  dish(id: string): MenuItemRow | undefined {
    return this.dishes.get(id);
  }

  // The dish's modifier groups in menu order; unknown ids are skipped.
  groupsOf(dish: MenuItemRow): ModifierGroup[] {
    return (dish.modifierGroupIds ?? []).flatMap((id) => {
      const group = this.groups.get(id);
      return group ? [group] : [];
    });
  }

  // The channel's list price when the list has the dish, else its own price.
  priceOf(dish: MenuItemRow, channel: Channel): number {
    return this.prices[channel]?.[dish.id] ?? dish.price;
  }

  // The preparation station for the area of the order's primary table; none for takeaway.
  stationOf(dish: MenuItemRow, areaId: string | null): string | null {
    return areaId === null ? null : routedStation(dish, areaId, this.routing);
  }

  activeCategory(chosen: string | null): string | null {
    return activeCategoryOf(this.visible, chosen);
  }

  navigation(active: string | null): NavCategory[] {
    return active === null ? [] : navCategories(this.visible, active, this.items);
  }
}

// ---- Dish cards -------------------------------------------------------------

export const SEARCH_MIN = 2;

export interface DishCard {
  id: string;
  name: string;
  price: number;
  soldOut: boolean;
  soldOutReason?: string;
  // Portions of this dish on the order, voided lines left out.
  count: number;
  // The first required choice, so the waiter knows a dialog opens.
  hint?: string;
}

// Quantities per dish on the order.
export function countsOnOrder(order: Pick<OrderState, 'lines'>): Map<string, number> {
  const counts = new Map<string, number>();
  for (const line of order.lines) {
    if (line.status === 'voided') continue;
    counts.set(line.menuItemId, (counts.get(line.menuItemId) ?? 0) + line.qty);
  }
  return counts;
}

export interface CardQuery {
  // The category scope shown without a search.
  category: string | null;
  search: string;
  channel: Channel;
  nameOf: (names: LocalName) => string;
}

// A search of at least two characters finds dishes of every category by a
// part of the shown name; a shorter one shows the chosen category's scope.
export function shownDishes(
  menu: PreparedMenu,
  query: Pick<CardQuery, 'category' | 'search' | 'nameOf'>,
): MenuItemRow[] {
  const needle = query.search.trim().toLocaleLowerCase();
  if (needle.length >= SEARCH_MIN) {
    return menu.items.filter((d) => query.nameOf(d.name).toLocaleLowerCase().includes(needle));
  }
  if (query.category === null) return [];
  const scope = new Set(categoryScope(menu.categories, query.category));
  return menu.items.filter((d) => scope.has(d.categoryId));
}

export function dishCards(menu: PreparedMenu, order: Pick<OrderState, 'lines'>, query: CardQuery): DishCard[] {
  const counts = countsOnOrder(order);
  return shownDishes(menu, query).map((dish) => {
    const card: DishCard = {
      id: dish.id,
      name: query.nameOf(dish.name),
      price: menu.priceOf(dish, query.channel),
      soldOut: dish.stopped === true,
      count: counts.get(dish.id) ?? 0,
    };
    if (card.soldOut && typeof dish.stopReason === 'string') card.soldOutReason = dish.stopReason;
    const required = menu.groupsOf(dish).find((g) => g.required);
    if (required) card.hint = query.nameOf(required.name);
    return card;
  });
}
