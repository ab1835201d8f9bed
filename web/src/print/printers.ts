// Which printer a document goes to and how the terminal talks to it: the
// receipt-printer choice, the printer's profile for rendering, the address
// rule and whether this terminal can write to a printer itself.
import type { PrintProfile, PrintTemplate } from '../core/print';
import type { PrinterRow } from '../device/snapshotRules';

export type { PrinterRow };

export type PrintKind = 'kitchen' | 'receipt' | 'prebill' | 'report';

export const TEMPLATE_OF: Record<PrintKind, PrintTemplate> = {
  kitchen: 'kitchen_ticket',
  receipt: 'receipt',
  prebill: 'prebill',
  report: 'report',
};

export const DEFAULT_PRINTER_PORT = 9100;
const PORT_MAX = 65_535;

// The owner's choice for this device, else the one staff chose here, else the
// only printer that is not a station's; none: staff pick one.
export function receiptPrinterOf(
  printers: readonly PrinterRow[],
  assigned: string | null | undefined,
  chosen: string | null | undefined,
): string | null {
  const known = (id: string | null | undefined) => !!id && printers.some((p) => p.id === id);
  if (known(assigned)) return assigned!;
  if (known(chosen)) return chosen!;
  const free = printers.filter((p) => !p.station);
  return free.length === 1 ? free[0].id : null;
}

// "host" or "host:port" (port 9100 when absent); null when it does not split.
export function splitAddress(address: string | null | undefined): { host: string; port: number } | null {
  const text = (address ?? '').trim();
  if (text === '') return null;
  const colon = text.lastIndexOf(':');
  if (colon < 0) return { host: text, port: DEFAULT_PRINTER_PORT };
  const host = text.slice(0, colon);
  const portText = text.slice(colon + 1);
  if (host === '' || !/^\d+$/.test(portText)) return null;
  const port = Number(portText);
  return port >= 1 && port <= PORT_MAX ? { host, port } : null;
}

export type LocalRefusal = 'unsupported' | 'no-address';

// Why this terminal cannot write to a printer itself, or null when it can: a
// printer cabled to the hub is out of reach, and so is one without an address.
export function localRefusal(printer: PrinterRow | null | undefined): LocalRefusal | null {
  if (!printer) return 'unsupported';
  if (printer.connection && printer.connection !== 'lan') return 'unsupported';
  return splitAddress(printer.address) ? null : 'no-address';
}

// The profile the core renders with; the terminal never asks for native QR.
export function printerProfile(printer: PrinterRow): PrintProfile {
  return {
    width_mm: printer.width_mm ?? 80,
    codepage: printer.codepage === undefined ? 'cp866' : printer.codepage,
    render_mode: printer.render_mode ?? null,
  };
}

// The printers as a list to pick from: station printers last.
export const pickOrder = (printers: readonly PrinterRow[]): PrinterRow[] => [
  ...printers.filter((p) => !p.station),
  ...printers.filter((p) => p.station),
];
