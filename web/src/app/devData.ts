// Development start: a terminal without a hub, on this machine only, with the
// demo menu and hall and a few staff members.
import floor from '../dev/demo/floor.json';
import menu from '../dev/demo/menu.json';
import type { AreaRow, MenuSnapshot, TableRow } from '../store/store';

export const DEV_MENU = menu as MenuSnapshot;
export const DEV_FLOOR = floor as { areas: AreaRow[]; tables: TableRow[] };

export interface DevStaff {
  id: string;
  name: string;
  role: string;
}

export const DEV_STAFF: readonly DevStaff[] = [
  { id: '0193b7a2-0000-7000-8000-000000000001', name: 'Dilnoza Karimova', role: 'manager' },
  { id: '0193b7a2-0000-7000-8000-000000000002', name: 'Jasur Toshmatov', role: 'waiter' },
  { id: '0193b7a2-0000-7000-8000-000000000003', name: 'Malika Yusupova', role: 'cashier' },
  { id: '0193b7a2-0000-7000-8000-000000000004', name: 'Aziz Rahimov', role: 'host' },
  { id: '0193b7a2-0000-7000-8000-000000000005', name: 'Bekzod Aliyev', role: 'waiter' },
];

// Development sign-in: "1111" for the first person, "2222" for the second, and
// so on. Only the unlinked development start on this machine uses it.
export function devVerify(pin: string): string | null {
  const m = /^([1-9])\1{3}$/.exec(pin);
  const person = m ? DEV_STAFF[Number(m[1]) - 1] : undefined;
  return person?.id ?? null;
}
