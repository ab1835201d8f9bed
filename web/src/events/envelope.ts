// The event envelope as the store and the hub see it (wire names, snake_case).
export type AggregateType =
  | 'order'
  | 'check'
  | 'payment'
  | 'table'
  | 'reservation'
  | 'banquet'
  | 'shift'
  | 'fiscal'
  | 'kds'
  | 'inventory'
  | 'payroll'
  | 'system';

export interface PosEvent {
  id: string;
  type: string;
  aggregate_type: AggregateType;
  aggregate_id: string;
  occurred_at: string;
  payload: unknown;
  idempotency_key: string;
  employee_id?: string;
  device_clock_offset?: number;
}

export interface QueuedEvent extends PosEvent {
  seq: number;
  attempts: number;
}
