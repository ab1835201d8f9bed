// The sync rules from the core, typed: the push's decisions, the rejected
// journal and archive, notices, and the hub link's cycle decisions. Shapes of
// events stay the hub's (snake_case); states stay the store's (camelCase).
import { type LinkConstants, type PushConstants, coreConstants } from '../core/constants';
import { callCore } from '../core/core';
import type { OrderMap } from '../core/orders';
import type { PosEvent } from '../events/envelope';
import type { HubFailure } from './call';

export type PushSkip =
  'no-events' | 'no-server' | 'no-session' | 'error' | 'unauthorized' | 'revoked' | 'server-error' | 'clock-skew';
export type BlockReason = 'clock-skew' | 'unauthorized' | 'revoked' | 'server-error';

export const pushConstants = (): PushConstants => coreConstants().push;

export interface PushFailureStep {
  skipped: PushSkip;
  failures: number;
  waitMs: number | null;
  block: BlockReason | null;
  log: 'stuck' | 'warn' | null;
}

export const pushFailure = (failure: HubFailure, failures: number, lastSkip: PushSkip | null): PushFailureStep =>
  callCore('pushFailure', [failure, failures, lastSkip]);

export interface RejectedEvent {
  id: string;
  code: string;
  message: string;
  permission?: string;
}

export interface SyncNotice {
  id: string;
  code: string;
  details: Record<string, unknown>;
}

export interface PushPlan {
  accepted: number;
  rejected: number;
  finalRejections: RejectedEvent[];
  ackIds: string[];
  heldIds: string[]; // accepted, leave once the pull reached serverSeq
  keptIds: string[];
  notices: SyncNotice[];
  serverSeq: number | null;
  serverTime: string | null;
}

// Throws a CoreError when the answer cannot be read: nothing may leave the queue then.
export const planPush = (answer: unknown, batch: readonly Pick<PosEvent, 'id' | 'aggregate_type'>[]): PushPlan =>
  callCore('planPush', [answer, batch.map(({ id, aggregate_type }) => ({ id, aggregate_type }))]);

export interface RejectedItem {
  event: PosEvent;
  code: string;
  message: string;
  permission?: string;
}

export interface ArchivedRejection {
  event: PosEvent;
  code: string;
  message: string;
  at: string;
  acked: boolean;
  held: boolean;
}

export const recordRejections = (
  archive: readonly ArchivedRejection[],
  rejections: readonly RejectedEvent[],
  events: readonly PosEvent[],
  at: string,
): { archive: ArchivedRejection[]; items: RejectedItem[] } =>
  callCore('recordRejections', [archive, rejections, events, at]);

export const appendJournal = (journal: readonly RejectedItem[], items: readonly RejectedItem[]): RejectedItem[] =>
  callCore('appendJournal', [journal, items]);

export const acknowledgeArchive = (
  archive: readonly ArchivedRejection[],
): { archive: ArchivedRejection[]; changed: boolean } => callCore('acknowledgeArchive', [archive]);

export const loadRejections = (
  journal: string | null,
  archive: string | null,
): { journal: RejectedItem[]; archive: ArchivedRejection[] } => callCore('loadRejections', [journal, archive]);

export type NoticeMessage =
  | { kind: 'reopened'; items: { orderNumber: string | null; name: string | null }[] }
  | { kind: 'pendingFired'; count: number }
  | { kind: 'refundSplit'; refundId: string; parts: { tenderType: string; amount: number }[] }
  | { kind: 'stationRouted'; routes: { lineId: string; to: string }[] }
  | { kind: 'orderNumber'; orderId: string; orderNumber: string };

export const noticeEffects = (
  notices: readonly SyncNotice[],
  events: readonly PosEvent[],
  base: OrderMap,
): { messages: NoticeMessage[]; base: OrderMap; baseChanged: boolean } =>
  callCore('noticeEffects', [notices, events, base]);

// ---- The hub link ----------------------------------------------------------------------

export const linkConstants = (): LinkConstants => coreConstants().link;

export interface PullPage {
  events: unknown[];
  nextSeq: number;
  hasMore: boolean;
}

export const pullPage = (answer: unknown, cursor: number | null): PullPage => callCore('pullPage', [answer, cursor]);

export interface PulledEvents {
  events: PosEvent[];
  foreign: PosEvent[];
  reopened: boolean;
}

export const pulledEvents = (rows: readonly unknown[], deviceId: string): PulledEvents =>
  callCore('pulledEvents', [rows, deviceId]);

export const cyclePlan = (cycle: number, floorStale: boolean): { delta: boolean; snapshot: boolean } =>
  callCore('cyclePlan', [cycle, floorStale]);

export const floorStale = (floorRev: string | null, hasCursor: boolean): boolean =>
  callCore('floorStale', [floorRev, hasCursor]);

export const blockedAfterPush = (previous: BlockReason | null, skipped: PushSkip | null): BlockReason | null =>
  callCore('blockedAfterPush', [previous, skipped]);

export interface LinkFailureEffect {
  offline: boolean;
  clockSkew: boolean;
  revoke: boolean;
  // The hub does not know the device token (its data was reset): link again.
  unknownDevice: boolean;
  resync: boolean;
}

export const linkFailure = (failure: HubFailure): LinkFailureEffect => callCore('linkFailure', [failure]);

export interface SyncFailure {
  kind: 'network' | 'http' | 'response' | 'apply';
  step?: string;
  status?: number;
  code?: string;
  detail?: string;
}

export const syncFailureOf = (failure: HubFailure, detail: string, step: string | null): SyncFailure =>
  callCore('syncFailureOf', [failure, detail, step]);

export const failureLine = (failure: SyncFailure): string => callCore('failureLine', [failure]);

export interface Reference {
  version: number;
  stream?: string;
  sections: Record<string, unknown>;
}

export const mergeReference = (
  reference: Reference,
  answer: unknown,
): { reference: Reference; changed: string[]; write: boolean } => callCore('mergeReference', [reference, answer]);

export const readReference = (raw: string | null): Reference | null => callCore('readReference', [raw]);
