// Stop groups as the hub sends them, and the core's rules about them: how
// long a stop lasts, names in the person's language, whether a group is
// stopped now and which dishes a stop adds.
import { callCore } from './core';
import type { Locale } from './locale';

export type StopPreset = 'today' | 'hours2' | 'manual';
export const STOP_PRESETS: readonly StopPreset[] = ['today', 'hours2', 'manual'];

export interface StopGroupItem {
  menu_item_id: string;
  name: string | Record<string, string>;
  stopped: boolean;
  stopped_by_this_group?: boolean;
}

export interface StopGroup {
  id: string;
  name: string;
  kind?: 'ingredient' | 'custom';
  item_count: number;
  stopped: boolean;
  stopped_until: string | null;
  stopped_reason: string | null;
  items: StopGroupItem[];
}

export interface StopGroupList {
  groups: StopGroup[];
  business_day_end?: string;
}

// `known` false: "until the end of the day" has no end the hub told.
export const untilOf = (
  preset: StopPreset,
  now: number,
  businessDayEnd: string | null | undefined,
): { known: boolean; until: string | null } => callCore('untilOf', [preset, now, businessDayEnd ?? null]);
export const labelOf = (name: unknown, locale: Locale): string => callCore('labelOf', [name, locale]);
export const groupStopped = (group: StopGroup, now: number): boolean => callCore('groupStopped', [group, now]);
export const willStopOf = (group: StopGroup, locale: Locale): string[] => callCore('willStopOf', [group, locale]);
