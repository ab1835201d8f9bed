// Binding a staff card (a manager, from "More"): pick the employee, write the
// card held on the reader, and see it linked, or why not and try again.
import { useRef, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { CARD_ERROR_TERM, type CardIssueError, type CardPort } from '../card/cardIssue';

export interface CardBindScreenProps {
  texts: Texts;
  employeeId: string;
  port: CardPort;
  nameOf: (employeeId: string) => string;
  onDone: () => void;
}

type Phase = { kind: 'pick'; error: CardIssueError | null } | { kind: 'waiting' } | { kind: 'done'; name: string };

export function CardBindScreen({ texts, employeeId, port, nameOf, onDone }: CardBindScreenProps) {
  const staff = port.staff(employeeId);
  const [chosen, setChosen] = useState<string>(staff[0]?.id ?? '');
  const [phase, setPhase] = useState<Phase>({ kind: 'pick', error: null });
  // Only the latest attempt may change the screen (a cancelled one still ends).
  const latest = useRef(0);

  async function write(replace: boolean) {
    const mine = ++latest.current;
    setPhase({ kind: 'waiting' });
    const outcome = await port.issue(employeeId, chosen, replace);
    if (latest.current !== mine) {
      if (!outcome.ok) setPhase((p) => (p.kind === 'pick' ? { kind: 'pick', error: outcome.error } : p));
      return;
    }
    setPhase(outcome.ok ? { kind: 'done', name: nameOf(chosen) } : { kind: 'pick', error: outcome.error });
  }

  function cancel() {
    latest.current += 1;
    port.cancel();
    setPhase({ kind: 'pick', error: null });
  }

  if (phase.kind === 'done') {
    return (
      <section class="card-bind" data-testid="card-bind">
        <p role="status" class="card-bind-done">
          {texts.t('cardLinked', { name: phase.name })}
        </p>
        <button type="button" class="primary" onClick={onDone}>
          {texts.t('backToWork')}
        </button>
      </section>
    );
  }

  const waiting = phase.kind === 'waiting';
  const error = phase.kind === 'pick' ? phase.error : null;
  return (
    <section class="card-bind" data-testid="card-bind">
      {error && (
        <p class="shell-banner tone-danger" role="alert">
          {texts.t(CARD_ERROR_TERM[error])}
        </p>
      )}
      <label>
        {texts.t('cardPickStaff')}
        <select value={chosen} disabled={waiting} onChange={(e) => setChosen((e.target as HTMLSelectElement).value)}>
          {staff.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </label>
      {waiting ? (
        <div class="card-bind-wait">
          <p role="status">{texts.t('cardHold')}</p>
          <button type="button" onClick={cancel}>
            {texts.t('cancel')}
          </button>
        </div>
      ) : (
        <div class="card-bind-actions">
          <button type="button" class="primary" disabled={chosen === ''} onClick={() => void write(false)}>
            {texts.t(error ? 'retry' : 'cardWrite')}
          </button>
          {error === 'taken' && (
            <button type="button" onClick={() => void write(true)}>
              {texts.t('cardReplace')}
            </button>
          )}
        </div>
      )}
    </section>
  );
}
