// The staff member's hub session: opened by a PIN or card sign-in, renewed
// ahead of expiry, cleared by a refused renewal. Its token pushes events; a
// permission-bearing REST call uses it only when it is the acting person's
// own (`sessionFor`). A PIN travels only in the body of the sign-in request.
import { META_SESSION, type Store } from '../store/store';
import {
  onlineCardRefusal,
  onlinePinRefusal,
  pinLimits,
  pushToken,
  refreshVerdict,
  sessionFromAnswer,
  sessionTokenFor,
  signInFailure,
  type CardRefusal,
  type HelpState,
  type Session,
} from './pinRules';
import type { PinCheck, PinVerifier } from './verifier';
import { hubRefusal, type HubCall } from '../device/hubCall';
import type { StaffRow } from '../device/snapshotRules';

// What the sessions tell the hub link and the shell.
export interface SessionEvents {
  // A session came or went; `reachedHub` when the hub answered.
  session(present: boolean, reachedHub: boolean): void;
  unreachable(): void;
  clockSkew(): void;
  revoked(): void | Promise<void>;
  help?(help: HelpState | undefined): void;
}

export interface StaffSessionsOptions {
  store: Store;
  call: HubCall;
  baseUrl: string;
  deviceToken: string;
  verifier: PinVerifier;
  events: SessionEvents;
  // The measured clock offset (device minus hub), null while unknown.
  clockOffset?: () => number | null;
  now?: () => number;
}

export type CardCheck = { ok: true; staff: StaffRow } | { ok: false; reason: CardRefusal };

function parseSession(raw: string | null): Session | null {
  if (raw === null) return null;
  try {
    const s = JSON.parse(raw) as Partial<Session>;
    const ok =
      typeof s.employeeId === 'string' &&
      typeof s.accessToken === 'string' &&
      typeof s.refreshToken === 'string' &&
      typeof s.expiresAt === 'number';
    return ok ? (s as Session) : null;
  } catch {
    return null;
  }
}

export class StaffSessions {
  private current: Session | null = null;
  private refreshing: Promise<void> | null = null;
  private signingIn: Promise<void> | null = null;
  private readonly kept = new Set<(session: Session) => void>();
  private readonly now: () => number;

  constructor(private readonly options: StaffSessionsOptions) {
    this.now = options.now ?? Date.now;
  }

  async load(): Promise<void> {
    this.current = parseSession(await this.options.store.getMeta(META_SESSION));
  }

  get session(): Session | null {
    return this.current;
  }

  // Every session taken: a sign-in or a renewal.
  onKept(listener: (session: Session) => void): () => void {
    this.kept.add(listener);
    return () => this.kept.delete(listener);
  }

  // ---- The push token (the hub link's view) ----

  present(): boolean {
    return this.current !== null;
  }

  // The current access token; a single background refresh starts when it
  // expires within a minute.
  token(): string | null {
    const t = pushToken(this.current, this.now());
    if (t.refresh) void this.refresh();
    return t.token;
  }

  refresh(): Promise<void> {
    this.refreshing ??= this.runRefresh().finally(() => (this.refreshing = null));
    return this.refreshing;
  }

  // The answer only ever touches the session it renewed: someone who signed in
  // while the request was out owns the session now, and a late answer neither
  // overwrites nor clears theirs. A revoked device is revoked whoever is in.
  private async runRefresh(): Promise<void> {
    const old = this.current;
    if (!old) return;
    try {
      const answer = await this.post('/auth/refresh', { refresh_token: old.refreshToken });
      const next = sessionFromAnswer(answer, this.now());
      if (next && this.current === old) await this.keep(next);
    } catch (error) {
      const { status, code } = hubRefusal(error);
      const verdict = refreshVerdict(status, code);
      if (verdict === 'revoke') await this.options.events.revoked();
      else if (verdict === 'clear' && this.current === old) await this.clear();
    }
  }

  // Renews a session that is no longer this terminal's (its person signed
  // out or someone else signed in), leaving the current one alone: the next
  // session, or null when the hub ended that one for good. No answer, or
  // one worth waiting out, throws.
  async renewElsewhere(refreshToken: string): Promise<Session | null> {
    try {
      return sessionFromAnswer(await this.post('/auth/refresh', { refresh_token: refreshToken }), this.now());
    } catch (error) {
      const { status, code } = hubRefusal(error);
      if (status === 0 || refreshVerdict(status, code) === 'keep') throw error;
      return null;
    }
  }

  // ---- The own-session rule ----

  // The access token only when the stored session is this employee's own and
  // valid; a sign-in still in flight is awaited first.
  async sessionFor(employeeId: string): Promise<string | null> {
    if (this.signingIn) await this.signingIn;
    return sessionTokenFor(this.current, employeeId, this.now());
  }

  // ---- Checks at the hub ----

  // A PIN checked by the hub. With `keepSession` the answer's session is
  // stored; otherwise it is dropped so it never replaces the session of the
  // person signed in.
  async checkOnline(pin: string, keepSession: boolean): Promise<PinCheck> {
    const answer = await this.askHub('/auth/pin', { pin }, keepSession);
    if ('staff' in answer) return { ok: true, staff: answer.staff };
    const refusal = onlinePinRefusal(answer.status, answer.code);
    if (refusal.revoked) await this.options.events.revoked();
    if (refusal.outcome === 'blocked')
      return { ok: false, reason: 'blocked', until: this.now() + pinLimits().HUB_BLOCK_MS };
    return { ok: false, reason: refusal.outcome === 'wrong' ? 'wrong' : 'offline' };
  }

  // A card digest checked by the hub; the session is always kept. Only result
  // codes are ever logged, never the digest.
  async checkCardOnline(digest: string): Promise<CardCheck> {
    const answer = await this.askHub('/auth/card', { digest }, true);
    if ('staff' in answer) return { ok: true, staff: answer.staff };
    const refusal = onlineCardRefusal(answer.status, answer.code);
    if (refusal.revoked) await this.options.events.revoked();
    return { ok: false, reason: refusal.outcome };
  }

  // The employee the hub signed in, or the refusal (status 0: no answer). An
  // employee missing from the staff list counts as refused.
  private async askHub(
    path: string,
    body: unknown,
    keep: boolean,
  ): Promise<{ staff: StaffRow } | { status: number; code: string | null }> {
    const attempt = this.signIn(path, body);
    if (keep) this.track(attempt);
    let answer: unknown;
    try {
      answer = await attempt;
    } catch (error) {
      const refusal = hubRefusal(error);
      if (refusal.status === 0) this.options.events.unreachable();
      return refusal;
    }
    const session = sessionFromAnswer(answer, this.now());
    const staff = session ? this.options.verifier.byId(session.employeeId) : null;
    if (!session || !staff) return { status: 401, code: null };
    if (keep) await this.keep(session);
    else this.options.events.session(this.present(), true);
    return { staff };
  }

  // ---- Background session after a local sign-in ----

  // Not retried; the PIN is not kept.
  login(pin: string): void {
    void this.background(this.signIn('/auth/pin', { pin }));
  }

  // Answers true when the hub no longer knows the card (revoked or lost).
  loginCard(digest: string): Promise<boolean> {
    return this.background(this.signIn('/auth/card', { digest })).then(
      (refusal) => refusal !== null && onlineCardRefusal(refusal.status, refusal.code).outcome === 'unknown',
    );
  }

  // The hub's refusal, or null (a session, or no answer at all).
  private background(attempt: Promise<unknown>): Promise<{ status: number; code: string | null } | null> {
    const done = attempt.then(
      async (answer) => {
        const session = sessionFromAnswer(answer, this.now());
        if (session) await this.keep(session);
        return null;
      },
      async (error: unknown) => {
        const { status, code } = hubRefusal(error);
        const failure = signInFailure(status, code);
        if (failure === 'no-hub') this.options.events.unreachable();
        else if (failure === 'clock-skew') this.options.events.clockSkew();
        else if (failure === 'revoked') await this.options.events.revoked();
        return status === 0 ? null : { status, code };
      },
    );
    this.track(done);
    return done;
  }

  // Forgets the session (revocation, or a refused refresh).
  async clear(): Promise<void> {
    this.current = null;
    this.options.events.session(false, false);
    await this.options.store.setMeta(META_SESSION, null);
  }

  private track(attempt: Promise<unknown>): void {
    const settled = attempt.then(
      () => {},
      () => {},
    );
    this.signingIn = settled;
    void settled.then(() => {
      if (this.signingIn === settled) this.signingIn = null;
    });
  }

  private async keep(session: Session): Promise<void> {
    this.current = session;
    for (const listener of this.kept) listener(session);
    this.options.events.session(true, true);
    this.options.events.help?.(session.help);
    // A failed write leaves the session in force for this run of the page.
    await this.options.store.setMeta(META_SESSION, JSON.stringify(session)).catch(() => {});
  }

  private signIn(path: string, body: unknown): Promise<unknown> {
    const offset = this.options.clockOffset?.() ?? null;
    return this.post(path, body, offset === null ? undefined : { 'X-Clock-Offset': String(offset) });
  }

  private post(path: string, body: unknown, headers?: Record<string, string>): Promise<unknown> {
    return this.options.call(this.options.baseUrl, path, {
      method: 'POST',
      auth: { device: this.options.deviceToken },
      body,
      headers,
    });
  }
}
