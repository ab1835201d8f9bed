// The core's constants that the page needs, answered by the core in one call
// and read once, the first time after the module has loaded. The page keeps
// no copy of them.
import { callCore } from './core';

export interface PinLimits {
  PIN_LENGTH: number;
  PIN_MAX_DIGITS: number;
  MAX_FAILURES: number;
  BLOCK_MS: number;
  HUB_BLOCK_MS: number;
  OFFLINE_CASHIER_TTL_MS: number;
  SESSION_REFRESH_AHEAD_MS: number;
}

export interface PushConstants {
  BATCH_MAX: number;
  STUCK_AFTER: number;
  BACKOFF_BASE_MS: number;
  BACKOFF_MAX_MS: number;
  MAX_REJECTED: number;
  ARCHIVE_MAX: number;
  TRANSIENT_REJECTIONS: string[];
  HELD_CODES: string[];
}

export interface LinkConstants {
  LINK_INTERVAL_MS: number;
  PULL_LIMIT: number;
  PULL_AGGREGATE_TYPES: string;
  FLOOR_REV: string;
  REFERENCE_SECTIONS: string[];
}

export interface ClockLimits {
  MAX_CLOCK_SKEW_MS: number;
  MAX_SAVED_AGE_MS: number;
  RESAVE_DELTA_MS: number;
  RESAVE_EVERY_MS: number;
}

export interface CoreConstants {
  pin: PinLimits;
  push: PushConstants;
  link: LinkConstants;
  clock: ClockLimits;
  // Random bytes one identifier takes, and one event (its id and its key).
  ids: { UUIDV7_RANDOM_BYTES: number; EVENT_RANDOM_BYTES: number };
  courses: { MAX_COURSE: number };
  // Servers on one order, and the part of its sales they share.
  orders: { MAX_SERVERS: number; SERVERS_RATE_BP: number };
  // Weekday names by JavaScript's getDay() (0 = Sunday).
  floor: { WEEKDAYS: string[] };
}

let constants: CoreConstants | null = null;

export function coreConstants(): CoreConstants {
  constants ??= callCore<CoreConstants>('constants', []);
  return constants;
}
