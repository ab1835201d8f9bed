import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { textsFor } from '../src/i18n/texts';
import { PinEntry } from '../src/shell/pinEntry';
import { LongPress, LONG_PRESS_MS, ServiceMenu, type ServiceControl } from '../src/shell/serviceMenu';
import {
  PIN_AWAKE_MS,
  SIGN_IN_CLOCK_MS,
  SignInFlow,
  type SignInFlowOptions,
  clockText,
  localDay,
  waitingLines,
} from '../src/shell/signInFlow';
import { useCore } from './coreFixture';

useCore();

const key = (k: string) => ({ key: k, ctrlKey: false, altKey: false, metaKey: false, target: null });

interface Rig {
  flow: SignInFlow;
  signedIn: string[];
  logins: string[];
  changes: () => number;
}

function rig(options: Partial<SignInFlowOptions> = {}): Rig {
  const signedIn: string[] = [];
  const logins: string[] = [];
  let changes = 0;
  const flow = new SignInFlow({
    verify: (pin) => (pin === '1111' ? 'e1' : null),
    onSignedIn: (id) => signedIn.push(id),
    onLogin: (id) => logins.push(id),
    waiting: true,
    onChange: () => (changes += 1),
    ...options,
  });
  return { flow, signedIn, logins, changes: () => changes };
}

const type = (flow: SignInFlow, digits: string) => {
  for (const d of digits) flow.press(d);
};

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 11, 14, 9, 5, 50) });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('sign-in waiting screen', () => {
  it.each([
    ['a tap', (flow: SignInFlow) => flow.wake()],
    ['Enter', (flow: SignInFlow) => flow.physicalKey(key('Enter'), 1_000)],
    ['Space', (flow: SignInFlow) => flow.physicalKey(key(' '), 1_000)],
  ])('wakes by %s to the keypad and returns after 30 quiet seconds with the digits cleared', (_, wake) => {
    const { flow } = rig();
    expect(flow.awake).toBe(false);
    // Digits, on screen or typed, do not reach a sleeping keypad.
    flow.physicalKey(key('5'), 0);
    flow.press('5');
    expect(flow.awake).toBe(false);
    expect(flow.digits).toBe(0);

    wake(flow);
    expect(flow.awake).toBe(true);
    type(flow, '12');
    vi.advanceTimersByTime(PIN_AWAKE_MS - 1);
    type(flow, '3'); // a key press starts the quiet spell again
    vi.advanceTimersByTime(PIN_AWAKE_MS - 1);
    expect(flow).toMatchObject({ awake: true, digits: 3 });
    vi.advanceTimersByTime(1);
    expect(flow).toMatchObject({ awake: false, digits: 0, refusal: null });

    // The three digits are gone: woken again, one more digit is not a PIN.
    flow.wake();
    flow.press('4');
    expect(flow.digits).toBe(1);
  });

  it('keeps awake for 30 s after a refusal arrives, then waits again without the error', async () => {
    let answer: (value: null) => void = () => {};
    const { flow } = rig({ verify: () => new Promise<null>((resolve) => (answer = resolve)) });
    flow.wake();
    type(flow, '9999');
    expect(flow.digits).toBe(0);
    vi.advanceTimersByTime(20_000);
    answer(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.refusal).toEqual({ reason: 'wrong' });
    vi.advanceTimersByTime(PIN_AWAKE_MS - 1);
    expect(flow.awake).toBe(true);
    vi.advanceTimersByTime(1);
    expect(flow).toMatchObject({ awake: false, refusal: null });
  });

  it('without idle-lock settings shows the keypad at once and keeps it', () => {
    const { flow } = rig({ waiting: false });
    expect(flow.awake).toBe(true);
    flow.press('7');
    vi.advanceTimersByTime(10 * PIN_AWAKE_MS);
    expect(flow).toMatchObject({ awake: true, digits: 1 });
    // Enter is no digit and changes nothing.
    flow.physicalKey(key('Enter'), 5_000);
    expect(flow.digits).toBe(1);
  });

  it('signs in at the fourth digit and hands the PIN to the background session', async () => {
    const { flow, signedIn, logins } = rig();
    flow.wake();
    type(flow, '1111');
    await vi.advanceTimersByTimeAsync(0);
    expect(signedIn).toEqual(['e1']);
    expect(logins).toEqual(['e1']);
  });

  it('while sign-in is closed, a key press only clears the digits', async () => {
    let closed: string | null = null;
    const { flow, signedIn } = rig({ closedReason: () => closed });
    flow.wake();
    type(flow, '11');
    closed = 'clockWrong';
    flow.press('1');
    expect(flow).toMatchObject({ digits: 0, closed: 'clockWrong' });
    closed = null;
    type(flow, '1111');
    await vi.advanceTimersByTimeAsync(0);
    expect(signedIn).toEqual(['e1']);
  });

  it('refreshes its clock every 15 s', () => {
    const { flow, changes } = rig();
    expect(clockText(new Date(flow.clock))).toBe('09:05');
    vi.advanceTimersByTime(SIGN_IN_CLOCK_MS - 1);
    expect(changes()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(changes()).toBe(1);
    expect(clockText(new Date(flow.clock))).toBe('09:06');
    expect(localDay(new Date(flow.clock))).toBe('2026-12-14');
    flow.dispose();
    vi.advanceTimersByTime(SIGN_IN_CLOCK_MS);
    expect(changes()).toBe(1);
  });

  it.each<[boolean, string | null, string | null, string, string]>([
    [false, null, null, 'signInTapScreen', 'PIN kodni kiritish uchun ekranga bosing'],
    [true, null, 'signInTapCard', 'signInOrTapScreen', 'yoki ekranga bosing va PIN kodingizni kiriting'],
    [true, 'wrongPin', 'signInTapCard', 'wrongPin', 'PIN notoʻgʻri'],
  ])('card reader ready %s, notice %s: %s, %s', (ready, notice, card, hint, text) => {
    expect(waitingLines(ready, notice)).toEqual({ card, hint });
    expect(textsFor('uz').t(hint)).toBe(text);
  });
});

describe('long press on the brand picture', () => {
  it('opens after 3 s, not after 2.9 s; lifting earlier cancels', () => {
    let fired = 0;
    const press = new LongPress(() => (fired += 1));
    press.down();
    vi.advanceTimersByTime(2_900);
    press.cancel();
    vi.advanceTimersByTime(LONG_PRESS_MS);
    expect(fired).toBe(0);
    expect(press.takeFired()).toBe(false);

    press.down();
    vi.advanceTimersByTime(LONG_PRESS_MS - 1);
    expect(fired).toBe(0);
    vi.advanceTimersByTime(1);
    expect(fired).toBe(1);
    // The click that ends the press is taken once, then clicks wake again.
    press.cancel();
    expect(press.takeFired()).toBe(true);
    expect(press.takeFired()).toBe(false);
  });
});

describe('PIN keypad', () => {
  // Keys typed one by one: which counted, the digits left, and the PIN handed over.
  it.each([
    { keys: ['1', '2', '⌫', '3'], counted: [true, true, true, true], digits: 2, pin: null },
    { keys: ['1', '2', '3', '4'], counted: [true, true, true, true], digits: 0, pin: '1234' },
    { keys: ['⌫', '0', '0', '0', '7'], counted: [true, true, true, true, true], digits: 0, pin: '0007' },
    {
      keys: ['000', 'a', 'Enter', ' ', '12', '5'],
      counted: [false, false, false, false, false, true],
      digits: 1,
      pin: null,
    },
  ])('$keys', ({ keys, counted, digits, pin }) => {
    const keypad = new PinEntry();
    let taken: string | null = null;
    const seen = keys.map((k) => {
      const ok = keypad.press(k);
      taken ??= keypad.take();
      return ok;
    });
    expect({ seen, digits: keypad.digits, taken }).toEqual({ seen: counted, digits, taken: pin });
  });

  it('takes no fifth digit before the PIN is taken', () => {
    const keypad = new PinEntry();
    for (const d of '1234') keypad.press(d);
    expect(keypad.press('5')).toBe(false);
    expect(keypad.take()).toBe('1234');
    expect(keypad.take()).toBeNull();
  });
});

describe('service menu', () => {
  function menuRig(control: Partial<ServiceControl> = {}) {
    const steps: string[] = [];
    const menu = new ServiceMenu(
      {
        minimize: async () => void steps.push('minimize'),
        verifyManager: async (pin) => (pin === '4321' ? 'm1' : null),
        run: async (action, managerId) => void steps.push(`${action}:${managerId}`),
        ...control,
      },
      () => {},
    );
    return { menu, steps };
  }

  it('a wrong PIN shows error dots; the right one runs the action and closes', async () => {
    const { menu, steps } = menuRig();
    menu.show();
    menu.ask('exit');
    for (const d of '1234') menu.press(d);
    await vi.advanceTimersByTimeAsync(0);
    expect(menu.view).toEqual({ kind: 'prompt', action: 'exit', digits: 0, wrong: true, busy: false });
    for (const d of '4321') menu.press(d);
    await vi.advanceTimersByTimeAsync(0);
    expect(steps).toEqual(['exit:m1']);
    expect(menu.view.kind).toBe('closed');
  });

  it('"⌫" takes back a digit of the prompt', () => {
    const { menu } = menuRig();
    menu.show();
    menu.ask('restart');
    for (const d of '12⌫') menu.press(d);
    expect(menu.view).toEqual({ kind: 'prompt', action: 'restart', digits: 1, wrong: false, busy: false });
  });

  it('minimises without a PIN and closes', async () => {
    const { menu, steps } = menuRig();
    menu.show();
    await menu.minimize();
    expect(steps).toEqual(['minimize']);
    expect(menu.open).toBe(false);
  });

  it('a failing step closes the prompt and shows "Bajarilmadi: " with the message', async () => {
    const { menu } = menuRig({
      run: async () => {
        throw new Error('ilovani qayta ishga tushirib boʻlmadi');
      },
    });
    menu.show();
    menu.ask('restart');
    for (const d of '4321') menu.press(d);
    await vi.advanceTimersByTimeAsync(0);
    expect(menu.view).toEqual({ kind: 'menu', failure: 'ilovani qayta ishga tushirib boʻlmadi' });
    expect(textsFor('en').t('serviceFailed', { message: 'ilovani qayta ishga tushirib boʻlmadi' })).toBe(
      'Bajarilmadi: ilovani qayta ishga tushirib boʻlmadi',
    );
  });
});
