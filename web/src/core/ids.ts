// Identifiers from the core. Everything made on the terminal gets a UUID
// version 7 (time in the first 48 bits, the rest random: nothing may be sorted
// by id); identifiers that the terminal and the hub derive alike are
// name-based, from SHA-256. The core has no random source of its own: the page
// hands it bytes from crypto.getRandomValues.
import { coreConstants } from './constants';
import { callCore } from './core';

// n bytes from a cryptographic random source.
export type RandomBytes = (n: number) => Uint8Array;

export const cryptoRandom: RandomBytes = (n) => crypto.getRandomValues(new Uint8Array(n));

export function randomHex(n: number, random: RandomBytes = cryptoRandom): string {
  const bytes = random(n);
  let hex = '';
  for (const b of bytes) hex += b.toString(16).padStart(2, '0');
  return hex;
}

// A UUID version 7 of the time in ms (a fractional time is truncated).
export const uuidv7 = (timeMs: number = Date.now(), random: RandomBytes = cryptoRandom): string =>
  callCore('uuidv7', [timeMs, randomHex(coreConstants().ids.UUIDV7_RANDOM_BYTES, random)]);

// A fresh key that lets the hub recognise a repeated delivery of one action.
export const idempotencyKey = (nowMs: number = Date.now(), random: RandomBytes = cryptoRandom): string =>
  callCore('idempotencyKey', [nowMs, randomHex(coreConstants().ids.UUIDV7_RANDOM_BYTES, random)]);

// The name-based identifier shared with the hub: SHA-256 of the name's UTF-8
// bytes, first 16 bytes, version digit 8. Computed by the core at once, so it
// is not asynchronous as a Web Crypto digest would be.
export const uuidFromName = (name: string): string => callCore('uuidFromName', [name]);
