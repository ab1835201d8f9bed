// Linking this device to the hub: with a one-time code, or with a request the
// owner approves in the admin panel while the device polls. The device makes
// a fresh P-256 key pair whose private half can never leave the platform; only
// the public key is sent, and nothing is signed with it afterwards.
import type { FormFactor } from '../shell/formFactor';
import type { Store } from '../store/store';
import { credsFromEnroll, writeCreds, type DeviceCreds } from './creds';
import { hubRefusal, type HubCall } from './hubCall';

export const POLL_INTERVAL_MS = 3_000;

export type Platform = 'windows' | 'android' | 'web';

// What the hub is told about the device.
export interface DeviceDescription {
  formFactor: FormFactor;
  platform: Platform;
  appVersion: string;
}

// Inside the desktop host "windows", "android" when the host's browser says
// so, and "web" in a plain browser.
export function platformOf(insideHost: boolean, userAgent: string): Platform {
  if (!insideHost) return 'web';
  return /android/i.test(userAgent) ? 'android' : 'windows';
}

function describe(d: DeviceDescription) {
  return { form_factor: d.formFactor, platform: d.platform, app_version: d.appVersion, name: `POS · ${d.formFactor}` };
}

function toBase64(bytes: ArrayBuffer): string {
  let binary = '';
  for (const b of new Uint8Array(bytes)) binary += String.fromCharCode(b);
  return btoa(binary);
}

// Standard base64 of the DER SubjectPublicKeyInfo of a new key pair.
export type PublicKeyMaker = () => Promise<string>;

// What the page knows about its own security. Browsers give the key
// functions (crypto.subtle) only to secure pages: https, or this machine's
// own address. A phone that opened the hub's plain http address has none.
export interface PageSecurity {
  isSecureContext?: boolean;
  subtle?: unknown;
}

export const pageSecurity = (): PageSecurity => ({
  isSecureContext: globalThis.isSecureContext,
  subtle: globalThis.crypto?.subtle,
});

// Linking by code needs a key pair, so a secure page.
export const canLinkByCode = (page: PageSecurity): boolean => page.isSecureContext !== false && page.subtle != null;

export class InsecurePageError extends Error {
  constructor() {
    super('the page is not secure (https): no key functions');
    this.name = 'InsecurePageError';
  }
}

export const webCryptoPublicKey: PublicKeyMaker = async () => {
  if (!canLinkByCode(pageSecurity())) throw new InsecurePageError();
  const pair = await crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign', 'verify']);
  return toBase64(await crypto.subtle.exportKey('spki', pair.publicKey));
};

export interface EnrollDeps {
  store: Store;
  call: HubCall;
  device: DeviceDescription;
  publicKey?: PublicKeyMaker;
}

// ---- By code ----------------------------------------------------------------------

export type CodeResult =
  | { kind: 'linked'; creds: DeviceCreds }
  | { kind: 'invalid-code' }
  | { kind: 'unreachable' }
  | { kind: 'insecure-page' };

// An answer below 500 refuses the code; no answer or a server failure means
// the hub cannot be reached. A page that may not make keys never asks the hub.
// Linked credentials are written before the answer is given, so the token is
// never lost.
export async function enrollByCode(deps: EnrollDeps, address: string, code: string): Promise<CodeResult> {
  const base = address.trim();
  let publicKey: string;
  try {
    publicKey = await (deps.publicKey ?? webCryptoPublicKey)();
  } catch (error) {
    if (error instanceof InsecurePageError) return { kind: 'insecure-page' };
    throw error;
  }
  let answer: unknown;
  try {
    answer = await deps.call(base, '/devices/enroll', {
      method: 'POST',
      body: { enrollment_code: code.trim(), public_key: publicKey, ...describe(deps.device) },
    });
  } catch (error) {
    const { status } = hubRefusal(error);
    return status > 0 && status < 500 ? { kind: 'invalid-code' } : { kind: 'unreachable' };
  }
  let creds: DeviceCreds;
  try {
    creds = credsFromEnroll(base, answer);
  } catch {
    return { kind: 'unreachable' };
  }
  await writeCreds(deps.store, creds);
  return { kind: 'linked', creds };
}

// ---- By request -------------------------------------------------------------------

export interface EnrollTicket {
  request_id: string;
  poll_token: string;
  expires_in: number;
  pairing_code?: string;
}

export type RequestFailure = 'code_required' | 'limit' | 'offline';
export type RequestEnd = 'rejected' | 'expired' | 'delivered' | 'cancelled';

export type EnrollRequestPhase =
  | { phase: 'idle' }
  | { phase: 'sending' }
  | { phase: 'waiting'; expiresAt: number; pairingCode?: string }
  | { phase: 'ended'; reason: RequestEnd }
  | { phase: 'failed'; reason: RequestFailure };

const END_STATUSES: readonly string[] = ['rejected', 'expired', 'delivered', 'cancelled'];

export function requestFailureOf(error: unknown): RequestFailure {
  const { status, code } = hubRefusal(error);
  if (code === 'ENROLL_CODE_REQUIRED') return 'code_required';
  if (code === 'ENROLL_REQUESTS_LIMIT' || status === 429) return 'limit';
  return 'offline';
}

function ticketOf(answer: unknown): EnrollTicket | null {
  const t = answer as Partial<EnrollTicket> | null;
  if (!t || typeof t.request_id !== 'string' || typeof t.poll_token !== 'string') return null;
  if (typeof t.expires_in !== 'number' || !Number.isFinite(t.expires_in)) return null;
  return t as EnrollTicket;
}

const requestPath = (t: EnrollTicket) =>
  `/devices/enroll-request/${encodeURIComponent(t.request_id)}?poll_token=${encodeURIComponent(t.poll_token)}`;

export interface RequestFlowDeps extends EnrollDeps {
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  onPhase: (phase: EnrollRequestPhase) => void;
  // Called once the approved credentials are stored.
  onLinked: (creds: DeviceCreds) => void;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// One link request at a time: sending a new one aborts the running poller, and
// anything that arrives for an aborted request is dropped.
export class EnrollRequestFlow {
  private run = 0;
  private active = false;
  private ticket: { base: string; ticket: EnrollTicket } | null = null;
  private readonly now: () => number;
  private readonly sleep: (ms: number) => Promise<void>;

  constructor(private readonly deps: RequestFlowDeps) {
    this.now = deps.now ?? Date.now;
    this.sleep = deps.sleep ?? defaultSleep;
  }

  // Sends a request to `address` and waits for the owner's decision.
  async send(address: string): Promise<void> {
    this.cancel();
    const run = ++this.run;
    const live = () => run === this.run;
    const base = address.trim();
    this.active = true;
    this.deps.onPhase({ phase: 'sending' });
    let ticket: EnrollTicket | null;
    try {
      ticket = ticketOf(
        await this.deps.call(base, '/devices/enroll-request', {
          method: 'POST',
          body: { device_type: 'pos', ...describe(this.deps.device) },
        }),
      );
    } catch (error) {
      if (live()) this.finish({ phase: 'failed', reason: requestFailureOf(error) });
      return;
    }
    if (!live()) {
      if (ticket) this.withdraw(base, ticket); // cancelled while sending
      return;
    }
    if (!ticket) {
      this.finish({ phase: 'failed', reason: 'offline' });
      return;
    }
    this.ticket = { base, ticket };
    const startedAt = this.now();
    const deadline = startedAt + ticket.expires_in * 1000;
    this.deps.onPhase({ phase: 'waiting', expiresAt: deadline, pairingCode: ticket.pairing_code || undefined });
    const end = await this.poll(base, ticket, deadline, live);
    if (!live()) return;
    this.ticket = null;
    if (end.kind === 'ended') {
      this.finish({ phase: 'ended', reason: end.reason });
      return;
    }
    let creds: DeviceCreds;
    try {
      creds = credsFromEnroll(base, end.answer);
    } catch {
      this.finish({ phase: 'ended', reason: 'delivered' });
      return;
    }
    // The hub hands the token out once: it is stored before anything else.
    await writeCreds(this.deps.store, creds);
    this.active = false;
    this.deps.onLinked(creds);
  }

  private finish(phase: EnrollRequestPhase): void {
    this.active = false;
    this.deps.onPhase(phase);
  }

  private withdraw(base: string, ticket: EnrollTicket): void {
    this.deps.call(base, requestPath(ticket), { method: 'DELETE' }).catch(() => {});
  }

  private async poll(
    base: string,
    ticket: EnrollTicket,
    deadline: number,
    live: () => boolean,
  ): Promise<{ kind: 'approved'; answer: unknown } | { kind: 'ended'; reason: RequestEnd }> {
    for (;;) {
      if (!live()) return { kind: 'ended', reason: 'cancelled' };
      try {
        const answer = (await this.deps.call(base, requestPath(ticket))) as { status?: unknown } | null;
        const status = answer?.status;
        if (status === 'approved') return { kind: 'approved', answer };
        if (typeof status === 'string' && END_STATUSES.includes(status))
          return { kind: 'ended', reason: status as RequestEnd };
      } catch (error) {
        if (hubRefusal(error).status === 404) return { kind: 'ended', reason: 'expired' };
      }
      if (this.now() >= deadline) return { kind: 'ended', reason: 'expired' };
      await this.sleep(POLL_INTERVAL_MS);
    }
  }

  // Stops polling at once, back to idle, and withdraws the request in the
  // background (a failure only lets it expire).
  cancel(): void {
    const running = this.ticket;
    const wasActive = this.active;
    this.run++;
    this.ticket = null;
    this.active = false;
    if (running) this.withdraw(running.base, running.ticket);
    if (wasActive) this.deps.onPhase({ phase: 'idle' });
  }
}
