// A busy evening for the boot benchmarks: a menu of 1,000 dishes, a hall of 60
// tables, and 2,500 queued events over 60 open orders (each opened, then
// dishes added). Deterministic: the same data on every run.
export function benchMenu(dishes = 1_000) {
  const categories = Array.from({ length: 40 }, (_, i) => ({
    id: `k${i}`,
    name: { uz: `Boʻlim ${i}`, ru: `Раздел ${i}`, en: `Section ${i}` },
    sortOrder: i,
  }));
  const items = Array.from({ length: dishes }, (_, i) => ({
    id: `d${i}`,
    categoryId: `k${i % 40}`,
    name: { uz: `Taom ${i}`, ru: `Блюдо ${i}`, en: `Dish ${i}` },
    price: 1_000_000 + (i % 97) * 50_000,
    taxRateBp: 1_200,
  }));
  return { categories, items, modifierGroups: [] };
}

export function benchFloor(tables = 60) {
  const areas = [3, 1, 2].map((n) => ({ id: `a${n}`, name: { uz: `Zal ${n}` }, sortOrder: n }));
  return {
    areas,
    tables: Array.from({ length: tables }, (_, i) => ({
      id: `t${i}`,
      label: String(i + 1),
      areaId: `a${(i % 3) + 1}`,
      joinable: true,
      seats: 4,
    })),
  };
}

export function benchEvents(count = 2_500, orders = 60) {
  const at = '2026-12-13T18:00:00.000Z';
  const events = [];
  const event = (id, type, orderId, payload) =>
    events.push({
      id,
      type,
      aggregate_type: 'order',
      aggregate_id: orderId,
      occurred_at: at,
      payload,
      idempotency_key: id,
    });
  for (let o = 0; o < orders; o++) {
    event(`e-open-${o}`, 'order.created', `o${o}`, {
      check_id: `c${o}`,
      guest_count: 2,
      server_id: 'w1',
      table_ids: [`t${o}`],
    });
  }
  for (let i = 0; events.length < count; i++) {
    const o = i % orders;
    event(`e-line-${i}`, 'order.line_added', `o${o}`, {
      line_id: `l${i}`,
      menu_item_id: `d${i % 1_000}`,
      name: `Taom ${i % 1_000}`,
      qty: 1 + (i % 3),
      unit_price: 1_000_000 + (i % 97) * 50_000,
      tax_rate_bp: 1_200,
    });
  }
  return events;
}
