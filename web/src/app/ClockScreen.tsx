// Attendance: the signed-in person clocks in and out with one large button,
// the fallback when the turnstile fails. A punch pressed offline shows at
// once and waits with its own time until the hub takes it.
import { useEffect, useState } from 'preact/hooks';
import type { AttendancePort } from '../attendance/punchQueue';
import { type PendingPunch, stateOf, workedMinutes } from '../attendance/punchRules';
import type { PunchRow } from '../core/clock';
import { formatDuration } from '../core/locale';
import type { Texts } from '../i18n/texts';

export interface ClockScreenProps {
  texts: Texts;
  employeeId: string;
  name: string;
  attendance: AttendancePort;
}

const hhmm = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime())
    ? ''
    : `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
};

export function ClockScreen({ texts, employeeId, name, attendance }: ClockScreenProps) {
  const [record, setRecord] = useState<PunchRow | null>(null);
  const [pending, setPending] = useState<PendingPunch[]>([]);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const [now, setNow] = useState(Date.now);

  const load = async () => {
    const [latest, waiting] = await Promise.all([attendance.today(employeeId), attendance.pending()]);
    setRecord(latest);
    setPending(waiting);
    setNow(Date.now());
  };
  useEffect(() => {
    void load();
  }, [employeeId]);

  const state = stateOf(pending, employeeId, record);
  const worked = record ? workedMinutes(record, now) : null;
  const press = async () => {
    setBusy(true);
    setFailed(false);
    try {
      await attendance.punch(employeeId, state === 'in' ? 'out' : 'in');
    } catch {
      setFailed(true); // the punch could not even be stored
    }
    await load();
    setBusy(false);
  };

  return (
    <section class="clock-screen" data-testid="clock-screen">
      {pending.length > 0 && (
        <p class="shell-banner tone-warning" role="status" data-testid="punch-queued">
          {texts.t('punchQueued')}
        </p>
      )}
      {failed && (
        <p class="shell-banner tone-danger" role="alert">
          {texts.t('punchNotSaved')}
        </p>
      )}
      <div class="clock-card">
        <h2 class="clock-name">{name}</h2>
        <span class="clock-badge" data-state={state} data-testid="clock-state">
          {texts.t(state === 'in' ? 'clockedIn' : 'notClockedIn')}
        </span>
        {record && (
          <dl class="clock-facts">
            <dt>{texts.t('clockInAt')}</dt>
            <dd>{hhmm(record.clock_in_at)}</dd>
            {worked !== null && (
              <>
                <dt>{texts.t('workedToday')}</dt>
                <dd>{formatDuration(worked, texts.locale)}</dd>
              </>
            )}
            <dt>{texts.t('punchMethod')}</dt>
            <dd>{texts.t('methodPin')}</dd>
            {(record.late_minutes ?? 0) > 0 && (
              <dd class="clock-late">{texts.t('lateBy', { n: record.late_minutes! })}</dd>
            )}
          </dl>
        )}
        <button type="button" class="primary clock-button" disabled={busy} aria-busy={busy} onClick={press}>
          {texts.t(state === 'in' ? 'clockOut' : 'clockIn')}
        </button>
        <p class="clock-note">{texts.t('punchBackupNote')}</p>
      </div>
    </section>
  );
}
