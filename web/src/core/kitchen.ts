// Kitchen, pass and cancellation tickets from the core, for the times the
// terminal prints the kitchen's paper itself. Identifiers and keys are the
// hub's own formulas: a ticket printed here is recognised by the hub when it
// is reported, and never printed twice.
import { callCore } from './core';
import type { OrderLine } from './events';
import type { Locale } from './locale';
import type { OrderState } from './orders';
import type { PrintSpec } from './print';
import type { EffectiveTemplate, TemplateRow } from './printTemplate';

// A preparation station as the snapshot sends it.
export interface StationRow {
  id: string;
  name?: string | Partial<Record<Locale, string>> | null;
  printer_id?: string | null;
  fallback_printer_id?: string | null;
  output_type?: string | null;
  copy_to_pass?: boolean;
  sort_order?: number;
}

// Printer rows carry more; the planner reads only the id.
export interface PrinterRef {
  id: string;
}

export interface PrintItem {
  name: string;
  qty: number;
  amount?: number;
  modifiers?: string[];
  note?: string;
  seat?: number;
}

interface TicketHead {
  locale?: Locale;
  station: string;
  table?: string | null;
  takeaway?: boolean;
  orderNo: string;
  time: string; // local HH:MM
}

export interface KitchenTicketInput extends TicketHead {
  course?: number | null;
  server?: string | null;
  items: PrintItem[];
  allergy?: string | null;
  note?: string | null;
  reprint?: boolean;
  kdsDown?: boolean;
}

export interface VoidTicketInput extends TicketHead {
  by?: string | null;
  reason?: string | null; // a glossary key prints as its text
  wholeOrder?: boolean;
  items: PrintItem[];
}

export interface PassTicketInput extends TicketHead {
  server?: string | null;
  note?: string | null;
  groups: { course: number; stations: { station: string; items: PrintItem[] }[] }[];
}

// What every plan needs to know of the order and the restaurant.
interface PlanBase {
  locale?: Locale;
  stations: StationRow[];
  printers: PrinterRef[];
  reachable: string[]; // the printers this terminal can write to itself
  table?: string | null;
  takeaway?: boolean;
  orderNo: string;
  time: string;
  templates?: TemplateRow[]; // the snapshot's print_templates rows
}

export interface KitchenPlanInput extends PlanBase {
  firedEventId: string;
  lineIds: string[];
  lines: OrderLine[];
  server?: string | null;
  note?: string | null;
}

export interface PassPlanInput extends KitchenPlanInput {
  passPrinterId?: string | null;
}

export interface VoidPlanInput extends PlanBase {
  voidEventId: string;
  lines: OrderLine[]; // the cancelled lines that had reached the kitchen
  passPrinterId?: string | null;
  by?: string | null;
  reason?: string | null;
  wholeOrder?: boolean;
}

export interface SkippedStation {
  stationId: string;
  name: string;
}

export interface KitchenTicketPlan {
  ticketId: string; // also the print job's id
  stationId: string;
  station: string;
  printerId: string;
  spec: PrintSpec;
}

export interface PassTicketPlan {
  ticketId: string;
  printerId: string;
  spec: PrintSpec;
}

export interface VoidTicketPlan {
  jobId: string;
  key: string;
  stationId?: string; // absent for the pass
  station: string;
  printerId: string;
  spec: PrintSpec;
}

export interface PassGroup {
  course: number;
  stations: { stationId: string; lineIds: string[] }[];
}

export const courseNoOf = (course: unknown): number => callCore('courseNoOf', [course ?? null]);
export const kitchenTicketName = (firedEventId: string, stationId: string, courseNo: number | null): string =>
  callCore('kitchenTicketName', [firedEventId, stationId, courseNo]);
export const kitchenTicketId = (firedEventId: string, stationId: string, courseNo: number | null): string =>
  callCore('kitchenTicketId', [firedEventId, stationId, courseNo]);
export const kitchenPrintKey = (ticketId: string): string => callCore('kitchenPrintKey', [ticketId]);
export const passTicketName = (firedEventId: string): string => callCore('passTicketName', [firedEventId]);
export const passTicketId = (firedEventId: string): string => callCore('passTicketId', [firedEventId]);
export const passPrintKey = (passTicketId: string): string => callCore('passPrintKey', [passTicketId]);
export const voidTicketName = (voidEventId: string, stationId: string): string =>
  callCore('voidTicketName', [voidEventId, stationId]);
export const voidPassName = (voidEventId: string): string => callCore('voidPassName', [voidEventId]);
export const voidPrintKey = (ticketName: string): string => callCore('voidPrintKey', [ticketName]);
export const voidJobId = (printKey: string): string => callCore('voidJobId', [printKey]);

export const buildKitchenTicket = (input: KitchenTicketInput, template: EffectiveTemplate | null): PrintSpec =>
  callCore('buildKitchenTicket', [input, template]);
export const buildVoidTicket = (input: VoidTicketInput, template: EffectiveTemplate | null): PrintSpec =>
  callCore('buildVoidTicket', [input, template]);
export const buildPassTicket = (input: PassTicketInput, template: EffectiveTemplate | null): PrintSpec =>
  callCore('buildPassTicket', [input, template]);

// What one event sends to the kitchen or takes back from it, read from the
// order before and after it (null: no paper changes).
export interface KitchenChange {
  kind: 'sending' | 'cancelling';
  lineIds: string[];
  wholeOrder: boolean;
}
export const kitchenChange = (
  before: OrderState | null,
  after: OrderState | null,
  event: { type: string; payload: unknown },
): KitchenChange | null => callCore('kitchenChange', [before, after, { type: event.type, payload: event.payload }]);

export const stationName = (station: StationRow | null, locale: Locale): string =>
  callCore('stationName', [station, locale]);
export const printerFor = (
  station: StationRow,
  printers: readonly PrinterRef[],
  reachable: readonly string[],
): string | null => callCore('printerFor', [station, printers, reachable]);
export const passGroups = (lines: readonly OrderLine[], stations: readonly StationRow[]): PassGroup[] =>
  callCore('passGroups', [lines, stations]);

export const planKitchenTickets = (
  input: KitchenPlanInput,
): { tickets: KitchenTicketPlan[]; skipped: SkippedStation[] } => callCore('planKitchenTickets', [input]);
// null: no pass ticket is needed; "skipped": the pass printer cannot be reached.
export const planPassTicket = (input: PassPlanInput): PassTicketPlan | 'skipped' | null =>
  callCore('planPassTicket', [input]);
export const planVoidTickets = (input: VoidPlanInput): { tickets: VoidTicketPlan[]; skipped: SkippedStation[] } =>
  callCore('planVoidTickets', [input]);
