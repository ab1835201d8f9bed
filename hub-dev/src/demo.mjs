// Demo data: the development menu and hall of the page, plus hub-dev's own
// staff, printers, stations and tenant settings, turned into the reference
// sections that snapshots and deltas carry.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { imageUrlOf } from './menuMedia.mjs';

const WEB_DEMO = resolve(import.meta.dirname, '../../web/src/dev/demo');
const HUB_DEMO = resolve(import.meta.dirname, '../demo');

async function json(dir, name) {
  return JSON.parse(await readFile(resolve(dir, name), 'utf8'));
}

/**
 * Reads the demo files and answers the raw material of the hub's state.
 * @param {(name: string) => string} idFor name-based identifier (shared rule)
 */
export async function loadDemo(idFor) {
  const [menu, floor, staff, printers, tenant, guests] = await Promise.all([
    json(WEB_DEMO, 'menu.json'),
    json(WEB_DEMO, 'floor.json'),
    json(HUB_DEMO, 'staff.json'),
    json(HUB_DEMO, 'printers.json'),
    json(HUB_DEMO, 'tenant.json'),
    json(HUB_DEMO, 'guests.json'),
  ]);
  return {
    sections: referenceSections(menu, floor, onPorts(printers, process.env.KAVROL_VPRINTER_BASE_PORT), tenant, idFor),
    staff: staff.employees,
    tenant,
    guests: guests.guests,
  };
}

// The demo printers are virtual printers on this machine, on ports one after
// another from 9101; a base port given moves them together.
function onPorts(printers, base) {
  if (!base) return printers;
  return {
    ...printers,
    printers: printers.printers.map((p, i) => ({ ...p, address: `127.0.0.1:${Number(base) + i}` })),
  };
}

/** The reference sections (snake_case rows) of the demo restaurant, without employees. */
export function referenceSections(menu, floor, printers, tenant, idFor) {
  const taxGroupId = (bp) => idFor(`tax_group:${bp}`);
  const rates = [...new Set(menu.items.filter((i) => Number.isInteger(i.taxRateBp)).map((i) => i.taxRateBp))];
  const links = [];
  // Product codes (IKPU) by category; the cash limit reads them.
  const ikpu = new Map((tenant.ikpu_codes ?? []).map((c) => [c.category_id, c.ikpu_code]));
  const menuItems = menu.items.map((item, index) => {
    (item.modifierGroupIds ?? []).forEach((groupId, sortOrder) =>
      links.push({ menu_item_id: item.id, group_id: groupId, sort_order: sortOrder + 1 }),
    );
    return {
      id: item.id,
      category_id: item.categoryId,
      name: item.name,
      base_price: item.price,
      tax_group_id: Number.isInteger(item.taxRateBp) ? taxGroupId(item.taxRateBp) : null,
      prep_station_id: item.stationId ?? null,
      image_url: imageUrlOf(item.id),
      course_no: item.courseNo ?? null,
      sort_order: index + 1,
      ...(ikpu.has(item.categoryId) ? { ikpu_code: ikpu.get(item.categoryId) } : {}),
    };
  });
  const modifiers = [];
  const modifierGroups = menu.modifierGroups.map((group, index) => {
    group.modifiers.forEach((modifier, sortOrder) =>
      modifiers.push({
        id: modifier.id,
        group_id: group.id,
        name: modifier.name,
        price_delta: modifier.price,
        sort_order: sortOrder + 1,
      }),
    );
    return {
      id: group.id,
      name: group.name,
      min_select: group.required ? 1 : 0,
      max_select: group.maxSelect ?? 1,
      is_required: Boolean(group.required),
      sort_order: group.sortOrder ?? index + 1,
    };
  });
  return {
    menu_categories: menu.categories.map((c) => ({
      id: c.id,
      name: c.name,
      sort_order: c.sortOrder,
      ...(c.parentId ? { parent_id: c.parentId } : {}),
    })),
    menu_items: menuItems,
    menu_item_availability: [],
    tax_groups: rates.map((bp) => ({ id: taxGroupId(bp), rate_bp: bp })),
    modifier_groups: modifierGroups,
    modifiers,
    menu_item_modifier_groups: links,
    printers: printers.printers,
    prep_stations: printers.prep_stations,
    house_accounts: tenant.house_accounts ?? [],
    discounts: [],
    channels: [],
    price_lists: [],
    price_list_items: [],
    station_routes: [],
    void_reasons: tenant.void_reasons,
    tenant: tenant.tenant,
    role_overrides: [],
    hall_landmarks: (floor.landmarks ?? []).map((m) => ({
      id: m.id,
      area_id: m.areaId,
      kind: m.kind,
      x: m.x,
      y: m.y,
      w: m.w,
      h: m.h,
      rotation: m.rotation,
      ...(m.label ? { label: m.label } : {}),
    })),
    print_templates: [],
    service_areas: floor.areas.map((a) => ({
      id: a.id,
      name: a.name,
      sort_order: a.sortOrder,
      ...(a.schedule ? { schedule: a.schedule } : {}),
    })),
    tables: floor.tables.map((t) => ({
      id: t.id,
      area_id: t.areaId,
      number: t.label,
      capacity: t.seats ?? null,
      is_joinable: t.joinable ?? true,
      join_group: t.joinGroup ?? null,
      pos_x: t.posX ?? null,
      pos_y: t.posY ?? null,
      width: t.width ?? null,
      height: t.height ?? null,
    })),
  };
}
