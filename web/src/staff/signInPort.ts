// What the sign-in keypad is given on a linked device: the shared check that
// keeps the hub session, the background session after a local sign-in, and
// the block, stale and closed states it shows.
import type { SignInProps } from '../app/SignIn';
import type { LinkedDevice } from '../device/linked';

export type SignInPort = Pick<SignInProps, 'verify' | 'onLogin' | 'closedReason' | 'blockedUntil' | 'lastStale'>;

export function signInPort(device: LinkedDevice): SignInPort {
  return {
    async verify(pin) {
      const check = await device.signIn(pin);
      if (check.ok) return { ok: true, employeeId: check.staff.id };
      return check.reason === 'blocked'
        ? { ok: false, reason: 'blocked', until: check.until }
        : { ok: false, reason: check.reason };
    },
    onLogin: (_employeeId, pin) => device.onLogin(pin),
    closedReason: () => device.loginClosed(),
    blockedUntil: () => device.verifier.blockedUntil,
    lastStale: () => device.verifier.lastStale,
  };
}
