// The device clock's offset from the hub (device minus hub, whole ms), the hub
// time derived from it, the saved offset kept across restarts, and an
// employee's attendance state. The rules are the core's; this page keeps the
// clock's one measurement and reads the time sources.
import { type ClockLimits, coreConstants } from './constants';
import { callCore } from './core';

export interface ClockAnchor {
  hubMs: number;
  monotonicMs: number;
}

export type TimeSource = () => number;

export class Clock {
  private anchor: ClockAnchor | null = null;

  constructor(
    private readonly wall: TimeSource = () => Date.now(),
    private readonly monotonic: TimeSource = () => performance.now(),
  ) {}

  // None (null) before any measurement.
  offsetMs(): number | null {
    return callCore('Clock.offsetMs', [this.anchor, this.wall(), this.monotonic()]);
  }

  // A measurement from a hub answer; a hub time that does not parse changes nothing.
  observe(hubTime: string | null | undefined, sentAt: number, receivedAt: number): void {
    this.anchor = callCore('Clock.observe', [this.anchor, hubTime ?? null, sentAt, receivedAt, this.monotonic()]);
  }

  // Takes a saved offset at start-up, only before any measurement.
  restore(offsetMs: number): boolean {
    // JSON carries NaN and infinities as null: not a usable offset.
    const restored = callCore<{ used: boolean; anchor: ClockAnchor | null }>('Clock.restore', [
      this.anchor,
      offsetMs,
      this.wall(),
      this.monotonic(),
    ]);
    this.anchor = restored.anchor;
    return restored.used;
  }
}

// Hub time for a device time; the device time unchanged when no offset is known.
export const serverNow = (deviceNow: number, offset: number | null | undefined): number =>
  callCore('serverNow', [deviceNow, offset ?? null]);

// The offset as stored under the meta key clock_offset.
export interface SavedClock {
  offset_ms: number;
  at: number;
}

export const parseSavedClock = (raw: string | null | undefined): SavedClock | null =>
  callCore('parseSavedClock', [raw ?? null]);
export const usableOffset = (saved: SavedClock | null, now: number): number | null =>
  callCore('usableOffset', [saved, now]);
export const shouldResave = (last: SavedClock | null, offset: number, now: number): boolean =>
  callCore('shouldResave', [last, offset, now]);

export const clockLimits = (): ClockLimits => coreConstants().clock;

// A hub attendance record.
export interface PunchRow {
  employee_id: string;
  clock_in_at: string;
  clock_out_at: string | null;
  late_minutes?: number;
  worked_minutes?: number | null;
}

export type PunchState = 'in' | 'out';

export const latestPunch = <T extends PunchRow>(punches: readonly T[], employeeId: string): T | null =>
  callCore('latestPunch', [punches, employeeId]);
export const punchState = (record: PunchRow | null): PunchState => callCore('punchState', [record]);
