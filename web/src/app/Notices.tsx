// The dish-ready alerts under the banners and the toast at the foot of the
// screen.
import { BellRing } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ReadyTicket } from '../hub/realtimeRoutes';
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
