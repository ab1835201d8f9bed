// The service menu for service staff: fixed Uzbek texts. Switch to another
// program, or restart or close the terminal after a manager's PIN.
import type { Texts } from '../i18n/texts';
import type { ServiceMenu } from '../shell/serviceMenu';
import { pinLength } from '../shell/pinEntry';
import { PinPad } from './PinPad';

const PROMPT_TITLE = { restart: 'serviceRestartTitle', exit: 'serviceExitTitle' } as const;

export function ServiceMenuDialog({ texts, menu }: { texts: Texts; menu: ServiceMenu }) {
  const view = menu.view;
  if (view.kind === 'closed') return null;
  if (view.kind === 'prompt') {
    return (
      <div class="dialog-backdrop">
        <div
          class="dialog service-menu"
          role="dialog"
          aria-modal="true"
          aria-label={texts.t(PROMPT_TITLE[view.action])}
        >
          <h1>{texts.t(PROMPT_TITLE[view.action])}</h1>
          <p>{texts.t('servicePinPrompt')}</p>
          <PinPad
            digits={view.digits}
            length={pinLength()}
            wrong={view.wrong}
            message=""
            disabled={view.busy}
            onKey={(k) => menu.press(k)}
          />
          <button type="button" onClick={() => menu.cancelPrompt()}>
            {texts.t('serviceCancel')}
          </button>
        </div>
      </div>
    );
  }
  return (
    <div class="dialog-backdrop">
      <div class="dialog service-menu" role="dialog" aria-modal="true" aria-label={texts.t('serviceMenuTitle')}>
        <h1>{texts.t('serviceMenuTitle')}</h1>
        <button type="button" class="primary" onClick={() => void menu.minimize()}>
          {texts.t('serviceMinimize')}
        </button>
        <button type="button" onClick={() => menu.ask('restart')}>
          {texts.t('serviceRestart')}
        </button>
        <button type="button" class="danger" onClick={() => menu.ask('exit')}>
          {texts.t('serviceExit')}
        </button>
        {view.failure !== null && (
          <p class="service-failure" role="alert">
            {texts.t('serviceFailed', { message: view.failure })}
          </p>
        )}
        <button type="button" onClick={() => menu.close()}>
          {texts.t('serviceClose')}
        </button>
      </div>
    </div>
  );
}
