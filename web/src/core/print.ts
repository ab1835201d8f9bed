// Paper documents from the core: the printer-independent document, its
// layout into rows, and the printer bytes in text or raster mode. The hub
// prints with the same functions, so a document is the same bytes whoever
// prints it.
import { callCore } from './core';

export type PrintTemplate = 'kitchen_ticket' | 'receipt' | 'prebill' | 'report';
export type PrintSize = 'wide' | 'tall' | 'large';
export type QrSize = 's' | 'm';

export interface PrintLook {
  size?: PrintSize;
  bold?: boolean;
  align?: 'center';
}

export interface PrintSpecLine {
  text: string;
  qty?: string;
  right?: string;
  bold?: boolean;
  indent?: number;
  separator?: boolean;
  size?: PrintSize;
  align?: 'center';
  role?: 'item' | 'total';
  fill?: string;
  qr?: { size: QrSize };
}

export interface PrintSpec {
  template: PrintTemplate;
  big?: string;
  header?: { label: string; value: string }[];
  lines: PrintSpecLine[];
  footer?: string[];
  cut?: boolean;
  bigLook?: { bold: boolean; size?: PrintSize; align?: 'center' };
  footerLook?: PrintLook;
  blankTop?: number;
  blankBottom?: number;
}

export interface PrintRow {
  text: string;
  style?: 'big' | 'bold';
  size?: PrintSize;
  align?: 'center';
  qr?: { data: string; size: QrSize; first: boolean };
}

// The printer as the layout's callers see it.
export interface PrintProfile {
  width_mm: number;
  codepage: string | null;
  qr?: boolean;
  render_mode?: 'raster' | 'escpos_text' | string | null;
}

export const columnsFor = (widthMm: number): number => callCore('columnsFor', [widthMm]);
export const columnsAt = (columns: number, size?: PrintSize): number => callCore('columnsAt', [columns, size ?? null]);
export const wrapText = (text: string, width: number): string[] => callCore('wrapText', [text, width]);
export const toPrinterText = (text: string): string => callCore('toPrinterText', [text]);
export const renderRows = (spec: PrintSpec, columns: number, plain = true): PrintRow[] =>
  callCore('renderRows', [spec, columns, plain]);
export const renderPlain = (spec: PrintSpec, columns: number, plain = true): string[] =>
  callCore('renderPlain', [spec, columns, plain]);

// Printer bytes: the array of integers 0..255 that the host's print_tcp sends.
export const renderPrint = (spec: PrintSpec, profile: PrintProfile): number[] =>
  callCore('renderPrint', [spec, profile]);
export const renderEscPos = (spec: PrintSpec, profile: PrintProfile): number[] =>
  callCore('renderEscPos', [spec, profile]);
export const renderRaster = (spec: PrintSpec, columns: number): number[] => callCore('renderRaster', [spec, columns]);
export const encodeText = (text: string, codepage: string | null): number[] => callCore('encodeText', [text, codepage]);
export const cp866Byte = (char: string): number | null => callCore('cp866Byte', [char]);
export const qrCommand = (data: string, size: QrSize): number[] => callCore('qrCommand', [data, size]);

// The raster font and QR codes.
export interface GlyphDef {
  above: string[];
  body: string[];
  below: string[];
}
export const glyphFor = (char: string): GlyphDef | null => callCore('glyphFor', [char]);
export const renderGlyph = (def: Partial<GlyphDef>): number[] => callCore('renderGlyph', [def]);
// The characters of a text the raster font cannot draw (a check before use).
export const missingGlyphs = (text: string): string[] => callCore('missingGlyphs', [text]);
export interface QrMatrix {
  size: number;
  rows: string[]; // "1" dark, "0" light
}
export const qrModules = (data: string): QrMatrix => callCore('qrModules', [data]);
