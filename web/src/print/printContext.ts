// The terminal's printing for the screens below the linked shell; none in a
// terminal that is not linked to a hub (nothing to print through).
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { PrintDesk } from './printDesk';

export const PrintContext = createContext<PrintDesk | null>(null);

export const usePrintDesk = (): PrintDesk | null => useContext(PrintContext);
