import { describe, expect, it } from 'vitest';
import type { TerminalInfo } from '../src/device/snapshotRules';
import { terminalNameOf } from '../src/shell/terminalName';
import { useCore } from './coreFixture';

useCore();

const info = (code: string | null, locationCode: string | null): TerminalInfo => ({
  code,
  locationCode,
  receiptPrinterId: null,
  trainingEnabledAt: null,
});

describe("the terminal's name", () => {
  it.each<[string, TerminalInfo | null, string | undefined, string]>([
    ['location and terminal code from the snapshot', info('T02', 'LOC01'), 'T01', 'LOC01-T02'],
    ["the enrollment's code while the snapshot has none", info(null, 'LOC01'), 'T01', 'LOC01-T01'],
    ['an empty code is no code', info('', 'LOC01'), 'T01', 'LOC01-T01'],
    ['no location code: the terminal code alone', info('T02', null), undefined, 'T02'],
    ['no terminal info stored yet', null, 'T01', 'T01'],
    ['no terminal code anywhere: the start-up default', info(null, 'LOC01'), undefined, 'POS'],
  ])('%s', (_, terminal, enrolled, name) => {
    expect(terminalNameOf(terminal, enrolled, 'POS')).toBe(name);
  });
});
