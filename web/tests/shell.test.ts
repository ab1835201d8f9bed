import { describe, expect, it } from 'vitest';
import { BackLayers, type HistoryPort, type Layer } from '../src/shell/backLayers';
import { formFactor, type FormFactor } from '../src/shell/formFactor';
import { idleLockDue, idleMinutes } from '../src/shell/idleLock';
import { PinKeyboard } from '../src/shell/pinKeyboard';
import { PREF_SCREEN_SCALE, PREF_THEME, readPreferences } from '../src/shell/preferences';
import { backFrom, chooseScreen, type Route } from '../src/shell/screens';

const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)';
const ANDROID_PHONE = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36';
const ANDROID_TABLET = 'Mozilla/5.0 (Linux; Android 14; SM-X710) Safari/537.36';
const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)';

describe('form factor', () => {
  it.each([
    ['', IPHONE, true, 'phone'],
    ['', IPHONE, false, 'tablet'],
    ['', ANDROID_PHONE, true, 'phone'],
    ['', ANDROID_TABLET, true, 'tablet'],
    ['', WINDOWS, true, 'tablet'],
    ['phone', WINDOWS, false, 'phone'],
    ['tablet', IPHONE, true, 'tablet'],
  ])('?%s %s narrow=%s → %s', (query, ua, narrow, form) => {
    expect(formFactor(new URLSearchParams(query), ua, narrow)).toBe(form);
  });
});

describe('device preferences', () => {
  const storage = (data: Record<string, string>) => ({ getItem: (k: string) => data[k] ?? null, setItem: () => {} });
  it('reads values outside their lists as the defaults', () => {
    const prefs = readPreferences(storage({ [PREF_THEME]: 'purple', [PREF_SCREEN_SCALE]: '80' }), 'tablet');
    expect(prefs).toMatchObject({
      locale: 'uz',
      theme: 'light',
      look: 'a',
      screenScale: 78,
      helpMode: 'inherit',
      readyAlerts: true,
    });
    expect(readPreferences(storage({ [PREF_SCREEN_SCALE]: '80' }), 'phone').screenScale).toBe(100);
    expect(
      readPreferences(storage({ 'pos.locale': 'ru', [PREF_SCREEN_SCALE]: '110', 'pos.readyAlerts': 'off' }), 'tablet'),
    ).toMatchObject({
      locale: 'ru',
      screenScale: 110,
      readyAlerts: false,
    });
  });

  it('falls back to the defaults when storage is blocked', () => {
    const blocked = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => {
        throw new Error('SecurityError');
      },
    };
    expect(readPreferences(blocked, 'tablet').locale).toBe('uz');
  });
});

describe('choosing the screen', () => {
  const base = { signedIn: true, activeOrder: true, form: 'tablet' as FormFactor, available: () => true };
  it.each<[string, Partial<typeof base> & { route: Route }, string]>([
    ['nobody signed in', { route: 'order', signedIn: false }, 'signIn'],
    ['pin route', { route: 'pin' }, 'signIn'],
    ['shift with its port', { route: 'shift' }, 'framed'],
    ['shift without its port', { route: 'shift', available: () => false }, 'floor'],
    ['dayclose without its port', { route: 'dayclose', available: () => false }, 'floor'],
    ['order without an active order', { route: 'order', activeOrder: false }, 'floor'],
    ['order', { route: 'order' }, 'order'],
    ['payment on a tablet', { route: 'payment' }, 'payment'],
    ['payment on a phone', { route: 'payment', form: 'phone' }, 'order'],
  ])('%s', (_, inputs, kind) => {
    expect(chooseScreen({ ...base, ...inputs }).kind).toBe(kind);
  });

  it('goes back from payment to the order and from inner screens to the floor', () => {
    expect(backFrom('payment')).toBe('order');
    expect(backFrom('shift')).toBe('floor');
    expect(backFrom('order')).toBe('floor');
    expect(backFrom('floor')).toBeNull();
  });
});

describe('idle lock', () => {
  const at = (minutes: number) => minutes * 60_000;
  it.each([
    ['absent setting: 3 minutes', { minutes: idleMinutes(undefined), now: at(3) }, true],
    ['before the deadline', { minutes: 3, now: at(3) - 1 }, false],
    ['switched off with 0', { minutes: idleMinutes(0), now: at(600) }, false],
    ['never on the payment screen', { minutes: 3, now: at(10), route: 'payment' }, false],
    ['never on the sign-in screen', { minutes: 3, now: at(10), route: 'pin' }, false],
    ['never when nobody is signed in', { minutes: 3, now: at(10), signedIn: false }, false],
  ])('%s', (_, s, due) => {
    expect(idleLockDue({ lastInputAt: 0, signedIn: true, route: 'floor', ...s })).toBe(due);
  });
});

describe('PIN from a physical keyboard', () => {
  // Applies keys to a PIN text as the keypad would.
  function type(keys: [string, number][], start = ''): string {
    const kb = new PinKeyboard();
    let pin = start;
    for (const [key, at] of keys) {
      for (const k of kb.key(key, at)) pin = k.kind === 'digit' ? pin + k.digit : pin.slice(0, -1);
    }
    return pin;
  }

  it('a card reader typing ten digits 5 ms apart leaves the PIN as it was', () => {
    const burst: [string, number][] = [...'0412345678'].map((d, i) => [d, 1000 + i * 5]);
    expect(type([['1', 0], ...burst], '')).toBe('1');
  });

  // A reader typing a card number with letters: capitals come with Shift.
  const readerTyping = (text: string, start: number): [string, number][] =>
    [...text].flatMap((c, i): [string, number][] =>
      /[A-Z]/.test(c)
        ? [
            ['Shift', start + i * 5],
            [c, start + i * 5 + 1],
          ]
        : [[c, start + i * 5]],
    );

  it.each([
    ['hex digits and capitals', '04A1B2C3'],
    ['a letter first', 'A1B2C3D4'],
    ['lower-case hex', '04a1b2c3'],
    ['a colon between bytes', '04:A1:B2:C3'],
  ])('a card reader typing %s 5 ms apart leaves the PIN as it was', (_, text) => {
    expect(type([['1', 0], ...readerTyping(text, 1000), ['Enter', 1100]], '')).toBe('1');
  });

  it('a person typing four digits 200 ms apart enters all four', () => {
    expect(
      type([
        ['1', 0],
        ['9', 200],
        ['7', 400],
        ['3', 600],
      ]),
    ).toBe('1973');
  });

  it('Backspace deletes one digit and other keys are ignored', () => {
    expect(
      type([
        ['1', 0],
        ['2', 200],
        ['Backspace', 400],
        ['Enter', 600],
        ['5', 610],
      ]),
    ).toBe('15');
  });
});

describe('back layers on the history', () => {
  function fakeHistory() {
    const listeners = new Set<() => void>();
    const calls: string[] = [];
    let scheduled: (() => void)[] = [];
    const history: HistoryPort = {
      pushState: () => calls.push('push'),
      go: (n) => calls.push(`go(${n})`),
      addEventListener: (_, l) => listeners.add(l),
      removeEventListener: (_, l) => listeners.delete(l),
    };
    return {
      history,
      calls,
      listeners,
      systemBack: () => [...listeners].forEach((l) => l()),
      afterTurn: (run: () => void) => scheduled.push(run),
      endTurn: () => {
        const runs = scheduled;
        scheduled = [];
        runs.forEach((r) => r());
      },
    };
  }
  const layer = (answers: boolean[] = [true]) => {
    const l = { closes: 0, close: () => (l.closes++, answers.shift() ?? true) } as Layer & { closes: number };
    return l;
  };

  it('system back closes the topmost layer only', () => {
    const h = fakeHistory();
    const layers = new BackLayers(h.history, h.afterTurn);
    const a = layer();
    const b = layer();
    layers.open(a);
    layers.open(b);
    h.systemBack();
    expect([a.closes, b.closes, layers.depth]).toEqual([0, 1, 1]);
  });

  it('a layer that refuses to close stays and gets its entry back', () => {
    const h = fakeHistory();
    const layers = new BackLayers(h.history, h.afterTurn);
    const a = layer([false]);
    layers.open(a);
    h.systemBack();
    expect(layers.depth).toBe(1);
    expect(h.calls).toEqual(['push', 'push']);
  });

  it('two programmatic closes in one turn make one step back of 2 that closes nothing', () => {
    const h = fakeHistory();
    const layers = new BackLayers(h.history, h.afterTurn);
    const [a, b, c] = [layer(), layer(), layer()];
    layers.open(a);
    layers.open(b);
    layers.open(c);
    layers.closed(c);
    layers.closed(b);
    h.endTurn();
    expect(h.calls.filter((x) => x.startsWith('go'))).toEqual(['go(-2)']);
    h.systemBack(); // the popstate caused by our own step back
    expect([a.closes, layers.depth]).toEqual([0, 1]);
  });

  // History as the browser keeps it: a step back is aimed when it is asked
  // and lands later, after whatever the page pushed meanwhile.
  function browserHistory() {
    const entries: unknown[] = ['app'];
    let at = 0;
    const listeners = new Set<() => void>();
    const inFlight: number[] = [];
    let scheduled: (() => void)[] = [];
    const history: HistoryPort = {
      pushState: (data) => {
        entries.splice(at + 1, entries.length, data);
        at = entries.length - 1;
      },
      go: (n) => inFlight.push(at + n),
      addEventListener: (_, l) => listeners.add(l),
      removeEventListener: (_, l) => listeners.delete(l),
    };
    const pop = (to: number) => {
      at = to;
      [...listeners].forEach((l) => l());
    };
    return {
      history,
      afterTurn: (run: () => void) => scheduled.push(run),
      endTurn: () => {
        const runs = scheduled;
        scheduled = [];
        runs.forEach((r) => r());
      },
      land: () => inFlight.splice(0).forEach(pop),
      systemBack: () => at > 0 && pop(at - 1),
      at: () => at,
    };
  }

  type Browser = ReturnType<typeof browserHistory>;
  it.each([
    // closed and opened in one turn: the new layer takes over the entry
    { when: 'in the same turn', beforeOpen: (_: Browser) => {}, afterOpen: (h: Browser) => h.endTurn() },
    // the step back is already on its way when the new layer opens
    { when: 'a turn later', beforeOpen: (h: Browser) => h.endTurn(), afterOpen: (_: Browser) => {} },
  ])('a layer opened as another closes $when is closed by one system back', ({ beforeOpen, afterOpen }) => {
    const h = browserHistory();
    const layers = new BackLayers(h.history, h.afterTurn);
    const [a, b] = [layer(), layer()];
    layers.open(a);
    layers.closed(a);
    beforeOpen(h);
    layers.open(b);
    afterOpen(h);
    h.land();
    expect([h.at(), layers.depth]).toEqual([1, 1]);
    h.systemBack();
    expect([b.closes, layers.depth, h.at()]).toEqual([1, 0, 0]);
  });

  it('stops listening when no layer is left', () => {
    const h = fakeHistory();
    const layers = new BackLayers(h.history, h.afterTurn);
    const a = layer();
    layers.open(a);
    expect(h.listeners.size).toBe(1);
    h.systemBack();
    expect(h.listeners.size).toBe(0);
    expect(layers.back()).toBe(false);
  });
});
