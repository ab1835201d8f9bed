// The link screen: the hub address and a one-time code, or a link request the
// owner approves while the device waits; and the loading screen of a newly
// linked device waiting for its first snapshot.
import { TabletSmartphone } from 'lucide-preact';
import { minutesLeft } from '../shell/timeLeft';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { Connection } from '../shell/connection';
import type { FormFactor } from '../shell/formFactor';
import type { Store } from '../store/store';
import type { DeviceCreds } from '../device/creds';
import {
  EnrollRequestFlow,
  canLinkByCode,
  enrollByCode,
  pageSecurity,
  type DeviceDescription,
  type EnrollRequestPhase,
  type PublicKeyMaker,
} from '../device/enroll';
import type { HubCall } from '../device/hubCall';
import { needsInstallHint } from '../browser/serviceWorkerRegistration';
import type { LoadingView, SyncFailureKind } from '../device/linked';
import { ConnectionMark } from './ConnectionMark';
import type { RevokeReason } from '../hub/serverLink';
import './linkScreen.css';

const REMAINING_REFRESH_MS = 30_000;

export interface LinkScreenProps {
  texts: Texts;
  brand: string;
  form: FormFactor;
  defaultServer: string;
  // Why the device has to be linked again, if it was linked before.
  relink: RevokeReason | null;
  store: Store;
  call: HubCall;
  device: DeviceDescription;
  // The credentials are stored before this is called.
  onLinked: (creds: DeviceCreds) => void;
  publicKey?: PublicKeyMaker;
  now?: () => number;
  // Show the guide to adding the app to an iPhone's or iPad's home screen;
  // by default asked of the browser itself.
  installHint?: boolean;
  // Whether this page may make the key that linking by code needs; by
  // default asked of the browser itself.
  canLinkByCode?: boolean;
}

const INSTALL_STEPS = ['installStep1', 'installStep2', 'installStep3', 'installStep4'];

// Only a plain browser is asked; the host serves the page itself.
function browserNeedsInstallHint(platform: DeviceDescription['platform']): boolean {
  if (platform !== 'web' || typeof navigator === 'undefined') return false;
  return needsInstallHint({
    userAgent: navigator.userAgent,
    maxTouchPoints: navigator.maxTouchPoints ?? 0,
    standalone: (navigator as Navigator & { standalone?: boolean }).standalone,
    displayModeStandalone: typeof matchMedia === 'function' && matchMedia('(display-mode: standalone)').matches,
  });
}

const ENDED_TEXT = {
  rejected: 'requestRejected',
  expired: 'requestExpired',
  delivered: 'requestDelivered',
  cancelled: 'requestCancelled',
} as const;

const FAILED_TEXT = {
  code_required: 'notOnRestaurantNetwork',
  limit: 'tooManyRequests',
  offline: 'serverUnreachable',
} as const;

export function LinkScreen(props: LinkScreenProps) {
  const { texts } = props;
  const now = props.now ?? Date.now;
  const [address, setAddress] = useState(props.defaultServer);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [codeError, setCodeError] = useState(false);
  const [unreachable, setUnreachable] = useState<string | null>(null);
  const [phase, setPhase] = useState<EnrollRequestPhase>({ phase: 'idle' });
  const [, setTick] = useState(0);
  const linked = useRef(false);
  const [installHint] = useState(() => props.installHint ?? browserNeedsInstallHint(props.device.platform));
  const [byCode, setByCode] = useState(() => props.canLinkByCode ?? canLinkByCode(pageSecurity()));

  const link = (creds: DeviceCreds) => {
    if (linked.current) return;
    linked.current = true;
    props.onLinked(creds);
  };

  const flow = useMemo(
    () =>
      new EnrollRequestFlow({
        store: props.store,
        call: props.call,
        device: props.device,
        now,
        onPhase: setPhase,
        onLinked: link,
      }),
    [],
  );
  // Leaving the screen withdraws a running request.
  useEffect(() => () => flow.cancel(), [flow]);
  useEffect(() => {
    if (phase.phase !== 'waiting') return;
    const timer = setInterval(() => setTick((n) => n + 1), REMAINING_REFRESH_MS);
    return () => clearInterval(timer);
  }, [phase.phase]);

  const canConnect = byCode && address.trim() !== '' && code.trim() !== '' && !busy;

  async function connect() {
    if (!canConnect) return;
    setBusy(true);
    setUnreachable(null);
    try {
      const result = await enrollByCode(
        { store: props.store, call: props.call, device: props.device, publicKey: props.publicKey },
        address,
        code,
      );
      if (result.kind === 'linked') link(result.creds);
      else if (result.kind === 'invalid-code') setCodeError(true);
      else if (result.kind === 'insecure-page') setByCode(false);
      else setUnreachable(address.trim());
    } catch {
      setUnreachable(address.trim()); // the credentials could not be stored: nothing proceeds
    } finally {
      setBusy(false);
    }
  }

  const sendRequest = () => {
    flow.send(address).catch(() => setPhase({ phase: 'failed', reason: 'offline' }));
  };

  return (
    <div class="link-screen" data-form={props.form}>
      <header class="link-top">
        <h1>{texts.t('linkTitle')}</h1>
        <span class="link-brand">{props.brand}</span>
      </header>
      <div class="link-columns">
        <section class="link-info">
          <span class="link-emblem" aria-hidden="true">
            <TabletSmartphone />
          </span>
          {props.relink && (
            <p class="link-banner danger" role="alert">
              {texts.t(props.relink === 'unknown' ? 'linkUnknown' : 'linkRevoked')}
            </p>
          )}
          <p>{texts.t('linkHint')}</p>
          {installHint && (
            <div class="link-install" data-testid="install-guide">
              <h2>{texts.t('installTitle')}</h2>
              <ol>
                {INSTALL_STEPS.map((key) => (
                  <li key={key}>{texts.t(key)}</li>
                ))}
              </ol>
            </div>
          )}
        </section>
        <section class="link-form">
          <label>
            {texts.t('serverAddress')}
            <input
              type="url"
              value={address}
              autocomplete="off"
              data-testid="server-address"
              onInput={(e) => setAddress((e.target as HTMLInputElement).value)}
            />
          </label>
          <RequestPanel
            texts={texts}
            phase={phase}
            now={now()}
            idle={address.trim() === ''}
            onSend={sendRequest}
            onCancel={() => flow.cancel()}
          />
          <p class="link-or">{texts.t('orConnectWithCode')}</p>
          {!byCode && (
            <div class="link-card danger" role="alert" data-testid="insecure-page">
              <p>{texts.t('linkPageNotSecure')}</p>
              <p>{texts.t('linkPageNotSecureFix')}</p>
            </div>
          )}
          <label>
            {texts.t('connectionCode')}
            <input
              value={code}
              disabled={!byCode}
              autocomplete="off"
              autocapitalize="characters"
              data-testid="connection-code"
              onInput={(e) => {
                setCode((e.target as HTMLInputElement).value.toUpperCase());
                setCodeError(false);
              }}
            />
          </label>
          {codeError && (
            <p class="field-error" role="alert">
              {texts.t('codeInvalid')}
            </p>
          )}
          {unreachable !== null && (
            <div class="link-card danger" role="alert">
              <p>{texts.t('serverUnreachable')}</p>
              <p class="link-address">{unreachable}</p>
            </div>
          )}
          <button type="button" class="primary" disabled={!canConnect} onClick={() => void connect()}>
            {texts.t('connect')}
          </button>
        </section>
      </div>
    </div>
  );
}

interface RequestPanelProps {
  texts: Texts;
  phase: EnrollRequestPhase;
  now: number;
  idle: boolean;
  onSend: () => void;
  onCancel: () => void;
}

function RequestPanel({ texts, phase, now, idle, onSend, onCancel }: RequestPanelProps) {
  if (phase.phase === 'waiting') {
    return (
      <div class="link-request" data-phase="waiting">
        {phase.pairingCode && (
          <>
            <p class="pairing-code" data-testid="pairing-code">
              {phase.pairingCode}
            </p>
            <p>{texts.t('pairingHint')}</p>
          </>
        )}
        <div class="link-banner" role="status">
          <p>{texts.t('waitingApproval')}</p>
          <p>{texts.t('approvalHint', { min: minutesLeft(phase.expiresAt, now) })}</p>
        </div>
        <button type="button" onClick={onCancel}>
          {texts.t('cancel')}
        </button>
      </div>
    );
  }
  const again = phase.phase === 'ended';
  return (
    <div class="link-request" data-phase={phase.phase}>
      {phase.phase === 'ended' && <p role="alert">{texts.t(ENDED_TEXT[phase.reason])}</p>}
      {phase.phase === 'failed' && <p role="alert">{texts.t(FAILED_TEXT[phase.reason])}</p>}
      <button type="button" disabled={idle || phase.phase === 'sending'} onClick={onSend}>
        {texts.t(again ? 'sendRequestAgain' : 'sendRequest')}
      </button>
    </div>
  );
}

const FAILURE_TEXT: Record<SyncFailureKind, string> = {
  network: 'serverUnreachable',
  http: 'serverError',
  response: 'replyUnreadable',
  apply: 'dataNotApplied',
};

export interface LoadingScreenProps {
  texts: Texts;
  view: LoadingView;
}

// A new device never shows a screen without a menu: this one until the first
// snapshot arrives, with the failure of the last try under "Details".
export function LoadingScreen({ texts, view }: LoadingScreenProps) {
  const connection: Connection = view.connection;
  return (
    <div class="link-screen loading">
      <ConnectionMark connection={connection} texts={texts} />
      <h1>{texts.t('loadingMenuFloor')}</h1>
      {view.failure && (
        <div class="link-card danger" role="alert">
          <p>{texts.t(FAILURE_TEXT[view.failure.kind])}</p>
          {view.failure.line && (
            <details>
              <summary>{texts.t('details')}</summary>
              <p class="failure-line">{view.failure.line}</p>
            </details>
          )}
        </div>
      )}
    </div>
  );
}
