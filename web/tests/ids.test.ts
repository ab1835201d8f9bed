import { describe, expect, it } from 'vitest';
import { idempotencyKey, randomHex, uuidFromName, uuidv7 } from '../src/core/ids';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

const UUID_SHAPE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// The name-based layout applied by hand over a Web Crypto digest.
async function webCryptoUuidFromName(name: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(name)));
  digest[6] = (digest[6] & 0x0f) | 0x80;
  digest[8] = (digest[8] & 0x3f) | 0x80;
  const hex = Array.from(digest.slice(0, 16), (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

describe('identifier rules, shared table with the native tests', () => {
  it.each(caseTable('ids.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  it('make a version 7 id of time 0 with the platform random source', () => {
    for (let i = 0; i < 200; i++) {
      const id = uuidv7(0);
      expect(id.startsWith('00000000-0000-7')).toBe(true);
      expect('89ab').toContain(id[19]); // the 17th hex digit
      expect(id).toMatch(UUID_SHAPE);
    }
  });

  it('take their random bytes from the given source', () => {
    const zeros = (n: number) => new Uint8Array(n);
    expect(uuidv7(1_700_000_000_000, zeros)).toBe('018bcfe5-6800-7000-8000-000000000000');
    expect(idempotencyKey(0, zeros)).toBe('00000000-0000-7000-8000-000000000000');
    expect(randomHex(3, () => Uint8Array.of(0, 15, 255))).toBe('000fff');
  });

  it('make distinct ids within one millisecond', () => {
    const ids = new Set(Array.from({ length: 500 }, () => idempotencyKey(1_765_584_000_123)));
    expect(ids.size).toBe(500);
  });

  it.each([
    'kavrol',
    '',
    'Oʻzbekiston — ошхона 🍽',
    'kitchen:0190a1b2-0000-7000-8000-000000000001:st-hot:2',
    'x'.repeat(300),
  ])('derive the name-based id of %j as Web Crypto does', async (name) => {
    const id = uuidFromName(name);
    expect(id).toBe(await webCryptoUuidFromName(name));
    expect(uuidFromName(name)).toBe(id);
    expect(id[14]).toBe('8'); // the version digit
  });
});
