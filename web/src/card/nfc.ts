// The card service of the native host as the page sees it: five commands and
// three events. Without the host every command answers as if there were no
// reader ("unsupported") and no event arrives.
import type { HostBridge } from '../host/bridge';
import { COMMANDS } from '../host/commands';
import { onHostEvent } from './hostEvents';

export type NfcReaderState = 'ready' | 'no-reader' | 'no-key' | 'unsupported';

export type NfcCardEvent =
  | { kind: 'token'; digest: string }
  | { kind: 'blank' | 'locked' | 'foreign' | 'unsupported' }
  | { kind: 'error'; message: string };

export const WRITE_FAILURES = [
  'no-key',
  'no-reader',
  'timeout',
  'not-ntag',
  'not-ours',
  'has-token',
  'write-failed',
  'verify-failed',
] as const;
export type NfcWriteFailure = (typeof WRITE_FAILURES)[number] | 'invalid';
export type NfcWriteResult = { ok: true } | { ok: false; code: NfcWriteFailure };

export type UidDigest = { ok: true; digest: string } | { ok: false; reason: 'no-key' | 'invalid' | 'unsupported' };

export const NFC_EVENTS = { reader: 'nfc:reader', card: 'nfc:card', removed: 'nfc:removed' } as const;

export const WRITE_TIMEOUT_MS = 15_000;

const READER_STATES: readonly string[] = ['ready', 'no-reader', 'no-key', 'unsupported'];
const DIGEST = /^[0-9a-f]{64}$/;

export const readerStateOf = (value: unknown): NfcReaderState =>
  typeof value === 'string' && READER_STATES.includes(value) ? (value as NfcReaderState) : 'no-reader';

// A card event as the host sent it, or null when it is not one.
export function cardEventOf(payload: unknown): NfcCardEvent | null {
  const p = payload as { kind?: unknown; digest?: unknown; message?: unknown } | null;
  if (!p || typeof p !== 'object') return null;
  if (p.kind === 'token')
    return typeof p.digest === 'string' && DIGEST.test(p.digest) ? { kind: 'token', digest: p.digest } : null;
  if (p.kind === 'error') return { kind: 'error', message: typeof p.message === 'string' ? p.message : '' };
  if (p.kind === 'blank' || p.kind === 'locked' || p.kind === 'foreign' || p.kind === 'unsupported')
    return { kind: p.kind };
  return null;
}

// A write's failure text → its code; any other text (cancelled, replaced) is "invalid".
export function writeFailureOf(message: string): NfcWriteFailure {
  return (WRITE_FAILURES as readonly string[]).includes(message) ? (message as NfcWriteFailure) : 'invalid';
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export interface NfcPort {
  readonly present: boolean;
  configure(cardKey: string, pwdKey: string): Promise<void>;
  status(): Promise<NfcReaderState>;
  writeCard(tokenHex: string, replace?: boolean): Promise<NfcWriteResult>;
  cancelWrite(): Promise<void>;
  uidDigest(uid: string): Promise<UidDigest>;
  onReader(listener: (state: NfcReaderState) => void): () => void;
  onCard(listener: (event: NfcCardEvent) => void): () => void;
  onRemoved(listener: () => void): () => void;
}

export function nfcPort(host: HostBridge | null): NfcPort {
  const none = () => () => {};
  if (!host) {
    return {
      present: false,
      configure: async () => {},
      status: async () => 'unsupported',
      writeCard: async () => ({ ok: false, code: 'no-reader' }),
      cancelWrite: async () => {},
      uidDigest: async () => ({ ok: false, reason: 'unsupported' }),
      onReader: none,
      onCard: none,
      onRemoved: none,
    };
  }
  return {
    present: true,
    configure: async (cardKey, pwdKey) => {
      await host.invoke(COMMANDS.nfcConfigure, { cardKey, pwdKey });
    },
    status: async () => {
      try {
        return readerStateOf(await host.invoke(COMMANDS.nfcStatus));
      } catch {
        return 'no-reader';
      }
    },
    writeCard: async (tokenHex, replace = false) => {
      try {
        await host.invoke(COMMANDS.nfcWriteCard, { tokenHex, timeoutMs: WRITE_TIMEOUT_MS, replace });
        return { ok: true };
      } catch (error) {
        return { ok: false, code: writeFailureOf(messageOf(error)) };
      }
    },
    cancelWrite: async () => {
      await host.invoke(COMMANDS.nfcCancelWrite).catch(() => {});
    },
    uidDigest: async (uid) => {
      try {
        const digest = await host.invoke<string>(COMMANDS.nfcUidDigest, { uid });
        return typeof digest === 'string' && DIGEST.test(digest)
          ? { ok: true, digest }
          : { ok: false, reason: 'invalid' };
      } catch (error) {
        return { ok: false, reason: messageOf(error) === 'no-key' ? 'no-key' : 'invalid' };
      }
    },
    onReader: (listener) =>
      onHostEvent(NFC_EVENTS.reader, (p) => listener(readerStateOf((p as { state?: unknown })?.state))),
    onCard: (listener) =>
      onHostEvent(NFC_EVENTS.card, (p) => {
        const event = cardEventOf(p);
        if (event) listener(event);
      }),
    onRemoved: (listener) => onHostEvent(NFC_EVENTS.removed, () => listener()),
  };
}
