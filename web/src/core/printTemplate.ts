// Document templates and the guest check and receipt from the core: the
// owner's configuration checked and layered, section looks applied, and the
// documents built in the chosen language. The hub's previews use the same
// functions, so a preview and a printed document never differ.
import { callCore } from './core';
import type { Locale } from './locale';
import type { PrintSpec, PrintTemplate, QrSize } from './print';

export type TextSize = 'normal' | 'wide' | 'tall' | 'large';
export type FieldSize = 'normal' | 'large';

export interface TemplateField {
  show: boolean;
  size: FieldSize;
}

export interface SectionStyle {
  size?: TextSize;
  bold?: boolean;
  align?: 'left' | 'center';
}

export type BlockKind =
  'brand' | 'divider' | 'text' | 'place' | 'meta' | 'items' | 'totals' | 'fiscal' | 'per_guest' | 'qr' | 'thanks';

export interface TemplateBlock {
  id: string;
  kind: BlockKind;
  on?: boolean;
  text?: string;
  label?: string;
  style?: 'dash' | 'equals' | 'stars' | 'dots' | 'blank';
  size?: TextSize;
  bold?: boolean;
  align?: 'left' | 'center';
  qr_size?: QrSize;
}

// One layer of configuration as the hub stores it.
export interface TemplateOptions {
  fields?: Record<string, Partial<TemplateField>>;
  copies?: number;
  cut?: boolean;
  header_text?: string | null;
  footer_text?: string | null;
  style?: Record<string, SectionStyle>;
  blank_top?: number;
  blank_bottom?: number;
  blocks?: TemplateBlock[] | null;
}

export interface EffectiveTemplate {
  kind: PrintTemplate;
  fields: Record<string, TemplateField>;
  copies: number;
  cut: boolean;
  header_text: string | null;
  footer_text: string | null;
  style: Record<string, SectionStyle>;
  blank_top: number;
  blank_bottom: number;
  blocks: TemplateBlock[] | null;
  layers: string[];
}

export type TemplateCheck =
  | { ok: true; config: TemplateOptions }
  | { ok: false; message: string; details?: { field_key?: string; block_id?: string; block_kind?: string } };

export interface TemplateRow {
  kind: PrintTemplate;
  printer_id: string | null;
  station_id: string | null;
  config: TemplateOptions;
}

export interface ReceiptPayment {
  tender: string;
  received: number;
  change?: number;
}

// What a guest check or receipt shows; amounts are tiyin.
export interface ReceiptView {
  brand: string;
  table: string;
  zone?: string;
  server?: string;
  cashier?: string;
  place?: { address?: string | null; phone?: string | null; taxId?: string | null };
  time: string;
  check?: string;
  number?: string;
  note?: string;
  rows: {
    name: string;
    qty: number;
    amount: number;
    status?: string;
    modifiers?: string;
    note?: string;
    discount?: { valueBp?: number; value?: number };
  }[];
  sums: {
    subtotal: number;
    check_discount_total?: number;
    service_charge?: number;
    rounding_amount?: number;
    payable: number;
    tax_amount?: number;
    tax_breakdown?: { rate_bp: number }[];
  };
  discountBp?: number;
  serviceChargeBp?: number;
  payment?: ReceiptPayment;
  payments?: ReceiptPayment[];
  prebill?: { copy?: boolean; openedAt?: string; guests?: number };
  perPerson?: { people: number; amount: number };
  fiscalNumber?: string;
  locale?: Locale;
}

export const printAmount = (tiyin: number): string => callCore('printAmount', [tiyin]);
export const tenderTermOf = (tender: string): string | null => callCore('tenderTermOf', [tender]);
export const builtinTemplate = (kind: PrintTemplate): EffectiveTemplate => callCore('builtinTemplate', [kind]);
export const mergeTemplate = (
  kind: PrintTemplate,
  layers: readonly { name: string; config: TemplateOptions }[],
): EffectiveTemplate => callCore('mergeTemplate', [kind, layers]);
export const resolveTemplateFrom = (
  kind: PrintTemplate,
  rows: readonly TemplateRow[],
  scope: { stationId?: string | null; printerId?: string | null } = {},
): EffectiveTemplate => callCore('resolveTemplateFrom', [kind, rows, scope]);
export const checkTemplateConfig = (kind: PrintTemplate, raw: unknown): TemplateCheck =>
  callCore('checkTemplateConfig', [kind, raw ?? null]);
export const fieldOf = (template: EffectiveTemplate | null, key: string, fallback?: TemplateField): TemplateField =>
  callCore('fieldOf', [template, key, fallback ?? null]);
export const applyTemplateStyle = (spec: PrintSpec, template: EffectiveTemplate | null): PrintSpec =>
  callCore('applyTemplateStyle', [spec, template]);
export const buildReceiptSpec = (view: ReceiptView, template: EffectiveTemplate | null): PrintSpec =>
  callCore('buildReceiptSpec', [view, template]);
export const defaultBlocks = (): TemplateBlock[] => callCore('defaultBlocks', []);

// ---- Z report ---------------------------------------------------------------------

// One acquirer's figures of the payment terminal's report; null is not printed.
export interface ZTerminalFigures {
  expected?: number | null;
  reported?: number | null;
  variance?: number | null;
}

// The hub's drawer report as it arrives (tiyin; a null expected amount or
// variance is a blind count and is never printed as 0).
export interface ZDrawerReport {
  business_day: string;
  opening_amount?: number;
  cash_sales?: number;
  paid_in?: number;
  paid_out?: number;
  deposits?: number;
  purchaser_advances?: number;
  wages?: number;
  wage_count?: number;
  expected_amount?: number | null;
  counted_amount?: number | null;
  variance?: number | null;
  float_amount?: number | null;
  handed_over?: number | null;
  unassigned_cash?: number | null;
  tenders?: { tender_type: string; amount: number; count?: number }[];
  refunds?: {
    count?: number;
    total?: number;
    by_tender?: { cash?: number; card?: number; qr?: number; other?: number };
  };
  checks?: { closed?: number; net_sales?: number; tax_total?: number; discount_total?: number; tip_total?: number };
  voids_post_send?: { count?: number; amount?: number };
  fiscal?: { closed_checks?: number; confirmed?: number; missing?: number };
}

export interface ZReportInput {
  brand: string;
  locale?: Locale;
  report: ZDrawerReport;
  // The payment terminal's report, when one was entered.
  terminal?: { entered: boolean; qr?: ZTerminalFigures; card?: ZTerminalFigures } | null;
  accountName?: string | null; // the money place the cash was handed to
  closedBy?: string | null;
  openedAt?: string | null; // local HH:MM
  closedAt?: string | null;
  printedAt: string;
}

export const zReportSpec = (input: ZReportInput): PrintSpec => callCore('zReportSpec', [input]);
