// What a table on the room plan says, by the size it has on screen: below
// 58 px height only the label and the short amount; from 70 px wide also a
// status; from 116 px the waiter and the full amount; 40 to 70 px wide a
// small status on two lines. Occupied and paying tables carry a badge in the
// corner (the sitting time, red from 90 minutes, or "Check printed") that the
// text then does not repeat. The accessible name always says everything.
import type { TableView } from '../core/floor';
import { formatDuration, formatMoney, formatMoneyTiny } from '../core/locale';
import type { Texts } from '../i18n/texts';
import { PHASE_TERMS, tileLines } from '../shell/floorTiles';

export const TIER_HEIGHT_PX = 58;
export const TIER_STATUS_PX = 70;
export const TIER_DETAILS_PX = 116;
export const TIER_NARROW_PX = 40;
export const LONG_SITTING_MIN = 90;

export type TextTier = 'bare' | 'narrow' | 'status' | 'details';

export function textTier(width: number, height: number): TextTier {
  if (height < TIER_HEIGHT_PX || width < TIER_NARROW_PX) return 'bare';
  if (width >= TIER_DETAILS_PX) return 'details';
  return width >= TIER_STATUS_PX ? 'status' : 'narrow';
}

export interface PlanTableText {
  badge?: { text: string; alert: boolean };
  status?: string;
  server?: string;
  amount?: string;
  // The amount cannot be computed: this text stands in its place.
  damaged?: string;
  accessible: string;
}

function statusOf(view: TableView, texts: Texts): string {
  const { state } = view;
  if (state === 'dirty') return texts.t('needsCleaning');
  if (state === 'reserved') return texts.t('reservation');
  if (state === 'free') return view.table.seats ? texts.t('seatCount', { n: view.table.seats }) : texts.t('free');
  if (view.phase) return texts.t(PHASE_TERMS[view.phase]);
  return view.openedMinutes !== undefined ? formatDuration(view.openedMinutes, texts.locale) : '';
}

function badgeOf(view: TableView, texts: Texts): PlanTableText['badge'] {
  if (view.state === 'paying') return { text: texts.t('checkPrinted'), alert: false };
  if (view.state === 'occupied' && view.openedMinutes !== undefined) {
    return { text: formatDuration(view.openedMinutes, texts.locale), alert: view.openedMinutes >= LONG_SITTING_MIN };
  }
  return undefined;
}

export function planTableText(
  view: TableView,
  tier: TextTier,
  texts: Texts,
  nameOf: (id: string) => string,
): PlanTableText {
  const lines = tileLines(view, texts, nameOf);
  const joined = view.group.length > 1 ? ` (${view.group.join(' + ')})` : '';
  const out: PlanTableText = { accessible: [`${texts.t('table')} ${view.table.label}${joined}`, ...lines].join(', ') };
  if (view.damaged !== undefined) out.damaged = texts.t('orderDamaged');
  else if (view.amount !== undefined && view.amount > 0) {
    out.amount =
      tier === 'details' ? formatMoney(view.amount, texts.locale) : formatMoneyTiny(view.amount, texts.locale);
  }
  if (tier === 'bare') return out;
  const badge = badgeOf(view, texts);
  if (badge) out.badge = badge;
  const status = statusOf(view, texts);
  if (status && status !== badge?.text) out.status = status;
  if (tier === 'details' && view.serverId && (view.state === 'occupied' || view.state === 'paying')) {
    out.server = nameOf(view.serverId) || view.serverId;
  }
  return out;
}
