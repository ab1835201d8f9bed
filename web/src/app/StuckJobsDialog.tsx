// The list of jobs the hub could not deliver: what each is, where, on which
// printer and how old; old kitchen tickets start unchosen (the guest may have
// gone). "Print" writes the chosen ones one after another from this device and
// shows each outcome; what is left replaces the list, and when everything went
// out the dialog closes.
import { useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import type { StuckJobPort } from '../print/stuckJobs';
import {
  KIND_KEYS,
  type StuckJob,
  type StuckOutcome,
  ageText,
  isOldKitchen,
  jobLineParts,
  outcomeKey,
  printingEnd,
} from '../print/stuckRules';
import { OrderSheet } from './OrderSheet';

export interface StuckJobsDialogProps {
  texts: Texts;
  layers: BackLayers;
  jobs: readonly StuckJob[];
  port: StuckJobPort;
  onRemaining: (jobs: StuckJob[]) => void;
  onClose: () => void;
}

const chosenAtFirst = (jobs: readonly StuckJob[]) => new Set(jobs.filter((j) => !isOldKitchen(j)).map((j) => j.id));

export function StuckJobsDialog({ texts, layers, jobs: initial, port, onRemaining, onClose }: StuckJobsDialogProps) {
  const [jobs, setJobs] = useState<readonly StuckJob[]>(initial);
  const [chosen, setChosen] = useState(() => chosenAtFirst(initial));
  const [outcomes, setOutcomes] = useState<ReadonlyMap<string, StuckOutcome>>(new Map());
  const [printing, setPrinting] = useState(false);

  function toggle(id: string) {
    const next = new Set(chosen);
    if (!next.delete(id)) next.add(id);
    setChosen(next);
  }

  async function printChosen() {
    setPrinting(true);
    const seen = new Map<string, StuckOutcome>();
    await port.printAll(
      jobs.filter((j) => chosen.has(j.id)),
      (id, outcome) => {
        seen.set(id, outcome);
        setOutcomes(new Map(seen));
      },
    );
    setPrinting(false);
    const { remaining, close } = printingEnd(jobs, seen);
    onRemaining(remaining);
    if (close) {
      onClose();
      return;
    }
    setJobs(remaining);
    setChosen(new Set([...chosen].filter((id) => remaining.some((j) => j.id === id))));
  }

  const uncertain = [...outcomes.values()].some((o) => o.kind === 'uncertain');
  return (
    <OrderSheet layers={layers} title={texts.t('spTitle')} onClose={onClose} class="stuck-dialog">
      <ul class="stuck-list" data-testid="stuck-list">
        {jobs.map((job) => {
          const age = ageText(job.age_sec);
          const outcome = outcomes.get(job.id);
          return (
            <li key={job.id} data-job={job.id}>
              <label>
                <input
                  type="checkbox"
                  checked={chosen.has(job.id)}
                  disabled={printing}
                  onChange={() => toggle(job.id)}
                />
                <span class="stuck-what">{jobLineParts(job, texts.t(KIND_KEYS[job.kind])).join(' · ')}</span>
                <span class="stuck-age">{texts.t(age.key, age.n === undefined ? undefined : { n: age.n })}</span>
              </label>
              {isOldKitchen(job) && <p class="stuck-old">{texts.t('spOldKitchen')}</p>}
              {outcome && (
                <p class={`stuck-outcome outcome-${outcome.kind}`} data-testid="stuck-outcome">
                  {texts.t(outcomeKey(outcome))}
                </p>
              )}
            </li>
          );
        })}
      </ul>
      {uncertain && (
        <p class="stuck-note tone-warning" role="alert">
          {texts.t('spUncertainNote')}
        </p>
      )}
      <div class="stuck-actions">
        <button type="button" class="dialog-close" onClick={onClose}>
          {texts.t('close')}
        </button>
        <button type="button" class="primary" disabled={printing || chosen.size === 0} onClick={printChosen}>
          {texts.t('spPrintN', { n: chosen.size })}
        </button>
      </div>
    </OrderSheet>
  );
}
