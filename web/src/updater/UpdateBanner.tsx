// The update banner in the shell's banner area, shown whenever the updater
// has something to say: a newer version with its Install button, the
// installation running, or why it did not happen with a Retry button.
import { useEffect, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { UpdateFailure, UpdateState, Updater } from './updater';

const FAILURE_TEXT: Record<UpdateFailure, string> = {
  failed: 'updateFailed',
  packaged: 'updatePackaged',
  unsaved: 'updateUnsaved',
  approval: 'updateApprovalWaiting',
};

export function UpdateBanner({ texts, updater }: { texts: Texts; updater: Updater | null }) {
  const [state, setState] = useState<UpdateState>(updater?.get() ?? { kind: 'none' });
  useEffect(() => {
    if (!updater) return;
    setState(updater.get());
    return updater.subscribe(setState);
  }, [updater]);
  if (!updater || state.kind === 'none') return null;

  const failed = state.kind === 'failed';
  const body =
    state.kind === 'failed'
      ? texts.t(FAILURE_TEXT[state.why])
      : texts.t(state.kind === 'installing' ? 'updateInstalling' : 'updateBody');
  // A system package is updated by an administrator: no button would help.
  const button = state.kind === 'available' || (state.kind === 'failed' && state.why !== 'packaged');
  return (
    <div
      class={`shell-banner update-banner ${failed ? 'tone-danger' : 'tone-warning'}`}
      role={failed ? 'alert' : 'status'}
      data-testid="update-banner"
    >
      <strong>{texts.t('updateTitle', { v: state.version })}</strong> <span>{body}</span>
      {button && (
        <button type="button" onClick={() => void updater.install()}>
          {texts.t(failed ? 'updateRetry' : 'updateInstall')}
        </button>
      )}
    </div>
  );
}
