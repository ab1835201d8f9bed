// The dish-ready alerts under the banners and the toast at the foot of the
// screen.
import { BellRing } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import { tenderTermOf } from '../core/printTemplate';
import type { ReadyTicket } from '../hub/realtimeRoutes';
import type { NoticeMessage } from '../hub/syncRules';
import type { Texts } from '../i18n/texts';
import { acceptReady, readyLine } from '../shell/readyAlerts';
import { readyPing } from '../shell/readyPing';
import type { Toaster } from '../shell/toaster';

/**
 * The ready alerts of the person signed in (they go with them at sign-out),
 * and closing one. Every alert taken plays the ping.
 */
export function useReadyAlerts(
  source: ((listener: (ticket: ReadyTicket) => void) => () => void) | undefined,
  employeeId: string | null,
  alertsOn: boolean,
): [readonly ReadyTicket[], (ticketId: string) => void] {
  const [alerts, setAlerts] = useState<readonly ReadyTicket[]>([]);
  const live = useRef({ alerts, employeeId, alertsOn });
  live.current = { alerts, employeeId, alertsOn };
  useEffect(() => setAlerts([]), [employeeId]);
  useEffect(
    () =>
      source?.((ticket) => {
        const now = live.current;
        const next = acceptReady(now.alerts, ticket, now.employeeId, now.alertsOn);
        if (next === null) return;
        live.current.alerts = next;
        setAlerts(next);
        readyPing();
      }),
    [source],
  );
  const close = (ticketId: string) => {
    const next = live.current.alerts.filter((a) => a.ticketId !== ticketId);
    live.current.alerts = next;
    setAlerts(next);
  };
  return [alerts, close];
}

export function ReadyAlerts({
  texts,
  alerts,
  onClose,
}: {
  texts: Texts;
  alerts: readonly ReadyTicket[];
  onClose: (ticketId: string) => void;
}) {
  if (alerts.length === 0) return null;
  return (
    <ul class="ready-alerts" role="status" data-testid="ready-alerts">
      {alerts.map((alert) => (
        <li key={alert.ticketId} class="shell-banner tone-ready">
          <BellRing aria-hidden="true" />
          <span>{readyLine(alert, (key) => texts.t(key))}</span>
          <button type="button" onClick={() => onClose(alert.ticketId)}>
            {texts.t('close')}
          </button>
        </li>
      ))}
    </ul>
  );
}

export function ToastLine({ toaster }: { toaster: Toaster }) {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => toaster.subscribe(setText), [toaster]);
  return text === null ? null : (
    <p class="toast" role="status" data-testid="toast">
      {text}
    </p>
  );
}

// What the hub told about a sending: a late dish went onto a new check, or a
// refund was split across the payments it returns.
export type HubNote = Extract<NoticeMessage, { kind: 'reopened' } | { kind: 'refundSplit' }>;
type Reopened = Extract<HubNote, { kind: 'reopened' }>['items'][number];
type Split = Omit<Extract<HubNote, { kind: 'refundSplit' }>, 'kind'>;

// Only the first few of each are listed.
const NOTES_SHOWN = 3;

export interface HubNotesState {
  reopened: readonly Reopened[];
  splits: readonly Split[];
  clearReopened(): void;
  clearSplits(): void;
}

/** The hub's notes, kept by the shell so that moving between screens loses none. */
export function useHubNotes(source: ((listener: (note: HubNote) => void) => () => void) | undefined): HubNotesState {
  const [reopened, setReopened] = useState<readonly Reopened[]>([]);
  const [splits, setSplits] = useState<readonly Split[]>([]);
  useEffect(
    () =>
      source?.((note) => {
        if (note.kind === 'reopened') setReopened((items) => [...items, ...note.items]);
        else setSplits((items) => [...items, { refundId: note.refundId, parts: note.parts }]);
      }),
    [source],
  );
  return { reopened, splits, clearReopened: () => setReopened([]), clearSplits: () => setSplits([]) };
}

export function HubNotes({ texts, notes }: { texts: Texts; notes: HubNotesState }) {
  const tender = (type: string) => {
    const term = tenderTermOf(type);
    return term ? texts.t(term) : type;
  };
  return (
    <>
      {notes.reopened.length > 0 && (
        <div class="shell-banner tone-warning hub-note" role="status" data-testid="reopened-note">
          <strong>{texts.t('reopenedTitle')}</strong>
          <ul>
            {notes.reopened.slice(0, NOTES_SHOWN).map((item, i) => (
              <li key={i}>{[item.name, item.orderNumber && `#${item.orderNumber}`].filter(Boolean).join(' → ')}</li>
            ))}
          </ul>
          <span>{texts.t('reopenedPaysApart')}</span>
          <button type="button" onClick={notes.clearReopened}>
            {texts.t('gotIt')}
          </button>
        </div>
      )}
      {notes.splits.length > 0 && (
        <div class="shell-banner tone-warning hub-note" role="status" data-testid="refund-split-note">
          <strong>{texts.t('refundSplitTitle')}</strong>
          <ul>
            {notes.splits.slice(0, NOTES_SHOWN).map((split) => (
              <li key={split.refundId}>
                {split.parts.map((p) => `${tender(p.tenderType)}: ${formatMoney(p.amount, texts.locale)}`).join(' · ')}
              </li>
            ))}
          </ul>
          <span>{texts.t('refundSplitNote')}</span>
          <button type="button" onClick={notes.clearSplits}>
            {texts.t('gotIt')}
          </button>
        </div>
      )}
    </>
  );
}
