// The check calculation from the core: every total the terminal shows, prints
// or sends comes from calcCheck. The calculation's shapes carry the hub's
// snake_case names; CheckConfig keeps its camelCase names (stored with an
// order), the tenant settings the hub's snake_case names.
import { callCore } from './core';
import type { Tiyin } from './money';

export type Discount = { type: 'percent'; value_bp?: number } | { type: 'amount'; value?: Tiyin };

export interface CalcLineInput {
  qty: number;
  unit_price: Tiyin;
  modifiers?: { price: Tiyin }[];
  discount?: Discount;
  tax_bp?: number; // absent: the input's default rate; 0 stays 0
  service_exempt?: boolean; // taken away from a table: no service charge
}

export interface CalcInput {
  lines: CalcLineInput[];
  check_discount?: Discount;
  service_charge_bp?: number;
  delivery_fee?: Tiyin;
  tax?: { rate_bp?: number; inclusive?: boolean };
  config?: { service_charge_taxable?: boolean; delivery_fee_taxable?: boolean };
  payment?: { tender?: string; rounding_unit?: Tiyin; tip?: Tiyin };
}

export interface TaxBreakdownEntry {
  rate_bp: number;
  base: Tiyin;
  tax: Tiyin;
}

export interface CalcResult {
  subtotal: Tiyin;
  line_discounts: Tiyin[];
  check_discount_total: Tiyin;
  check_discount_shares: Tiyin[];
  discount_total: Tiyin;
  net_sales: Tiyin;
  service_charge: Tiyin;
  service_charge_base: Tiyin;
  delivery_fee: Tiyin;
  pre_tax_total: Tiyin;
  tax_amount: Tiyin;
  tax_breakdown: TaxBreakdownEntry[];
  grand_total: Tiyin;
  rounding_amount: Tiyin;
  payable: Tiyin;
  tip: Tiyin;
  total_collected: Tiyin;
  line_final_net: Tiyin[];
  line_service_exempt: boolean[];
  calc_version: 'v1';
}

export interface RefundAmounts {
  refund_net_sales: Tiyin;
  refund_service_charge: Tiyin;
  refund_tax: Tiyin;
  refund_grand_total: Tiyin;
}

export interface CheckConfig {
  taxRateBp: number;
  taxInclusive: boolean;
  serviceChargeBp: number;
  cashRoundingUnit: Tiyin;
}

// The members of the tenant settings that decide the calculation.
export interface TenantCalcSettings {
  tax?: { rate_bp?: number | null; inclusive?: boolean | null } | null;
  service_charge?: { enabled?: boolean | null; rate_bp?: number | null; takeaway_rate_bp?: number | null } | null;
  [member: string]: unknown;
}

export const calcCheck = (input: CalcInput): CalcResult => callCore('calcCheck', [input]);
export const splitEqual = (total: Tiyin, n: number): Tiyin[] => callCore('splitEqual', [total, n]);
export const splitAmount = (total: Tiyin, amounts: readonly Tiyin[]): Tiyin[] =>
  callCore('splitAmount', [total, amounts]);
export const calcRefund = (calc: CalcResult, lineIndexes: readonly number[]): RefundAmounts =>
  callCore('calcRefund', [calc, lineIndexes]);

export const calcFromSettings = (settings: TenantCalcSettings): CheckConfig => callCore('calcFromSettings', [settings]);
export const takeawayBpFrom = (settings: TenantCalcSettings): number => callCore('takeawayBpFrom', [settings]);

// The tenant's current settings (the built-in default until replaced).
export const currentCalc = (): CheckConfig => callCore('currentCalc', []);
// True when the settings really changed: every cached total must then be dropped.
export const setTenantCalc = (config: CheckConfig): boolean => callCore('setTenantCalc', [config]);
export const takeawayServiceBp = (): number => callCore('takeawayServiceBp', []);
// A whole number in 0..5 000 is taken; anything else stores 0.
export const setTakeawayServiceBp = (bp: unknown): void => {
  callCore('setTakeawayServiceBp', [bp]);
};
