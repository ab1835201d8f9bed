// The prompt to print here what the hub could not deliver: a warning banner
// with the count, "show the list" and "later" (5 minutes; work goes on), and
// the list itself.
import { useEffect, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import type { StuckJobPort } from '../print/stuckJobs';
import type { StuckPromptState, StuckPrompt } from '../print/stuckPrompt';
import { StuckJobsDialog } from './StuckJobsDialog';
import './stuckJobs.css';

export function useStuckPrompt(notices: StuckPrompt): StuckPromptState {
  const [state, setState] = useState(notices.state);
  useEffect(() => {
    setState(notices.state);
    return notices.subscribe(setState);
  }, [notices]);
  return state;
}

export interface StuckJobsBannerProps {
  texts: Texts;
  layers: BackLayers;
  notices: StuckPrompt;
  port: StuckJobPort;
}

export function StuckJobsBanner({ texts, layers, notices, port }: StuckJobsBannerProps) {
  const state = useStuckPrompt(notices);
  const [open, setOpen] = useState(false);
  if (open) {
    return (
      <StuckJobsDialog
        texts={texts}
        layers={layers}
        jobs={state.jobs}
        port={port}
        onRemaining={(jobs) => notices.replaceJobs(jobs)}
        onClose={() => setOpen(false)}
      />
    );
  }
  if (!notices.promptShown()) return null;
  return (
    <section class="shell-banner tone-warning stuck-banner" role="status" data-testid="stuck-banner">
      <p>
        <span aria-hidden="true">⚠ </span>
        {texts.t('spBanner')} <strong>{texts.t('spCount', { n: state.jobs.length })}</strong>
      </p>
      <div class="stuck-actions">
        <button type="button" onClick={() => notices.snooze()}>
          {texts.t('spWait')}
        </button>
        <button type="button" class="primary" onClick={() => setOpen(true)}>
          {texts.t('spYes')}
        </button>
      </div>
    </section>
  );
}
