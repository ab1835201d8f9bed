import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LONG_PRESS_MS, LiftGuard, LongPress } from '../src/shell/longPress';

// Each step: [what, ...arguments]; the outcome is the list of taps and long presses.
type Step =
  | ['down', string, number, number, number, string, number?]
  | ['move', number, number, number]
  | ['up', number]
  | ['wait', number]
  | ['click', string, boolean]
  | ['menu', string, string | undefined]
  | ['cancel'];

function run(steps: Step[]): string[] {
  const seen: string[] = [];
  const press = new LongPress({ tap: (id) => seen.push(`tap ${id}`), longPress: (id) => seen.push(`long ${id}`) });
  for (const step of steps) {
    if (step[0] === 'down') press.down(step[1], step[2], step[3], step[4], step[5], step[6] ?? 0);
    else if (step[0] === 'move') press.move(step[1], step[2], step[3]);
    else if (step[0] === 'up') press.up(step[1]);
    else if (step[0] === 'wait') vi.advanceTimersByTime(step[1]);
    else if (step[0] === 'click') press.click(step[1], step[2]);
    else if (step[0] === 'menu') press.contextMenu(step[1], step[2]);
    else press.cancel();
  }
  return seen;
}

describe('tap and long press on a table', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[string, Step[], string[]]>([
    [
      'a short tap opens',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', 200],
        ['up', 1],
        ['click', 't1', true],
      ],
      ['tap t1'],
    ],
    [
      'a finger held 500 ms gives the sheet and the click after it is swallowed',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', LONG_PRESS_MS],
        ['up', 1],
        ['click', 't1', true],
      ],
      ['long t1'],
    ],
    [
      'held 499 ms is still a tap',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', LONG_PRESS_MS - 1],
        ['up', 1],
        ['click', 't1', true],
      ],
      ['tap t1'],
    ],
    [
      'a movement within 10 px keeps the long press',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['move', 1, 6, 8],
        ['wait', LONG_PRESS_MS],
        ['up', 1],
        ['click', 't1', true],
      ],
      ['long t1'],
    ],
    [
      'a movement over 10 px cancels both',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['move', 1, 8, 8],
        ['wait', LONG_PRESS_MS],
        ['up', 1],
        ['click', 't1', true],
      ],
      [],
    ],
    [
      'the swallowed click does not swallow the next tap',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', LONG_PRESS_MS],
        ['up', 1],
        ['down', 't2', 2, 0, 0, 'touch'],
        ['up', 2],
        ['click', 't2', true],
      ],
      ['long t1', 'tap t2'],
    ],
    [
      'a lifted finger stops the timer',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', 100],
        ['up', 1],
        ['wait', LONG_PRESS_MS],
        ['click', 't1', true],
      ],
      ['tap t1'],
    ],
    [
      'a mouse held down is not a long press',
      [
        ['down', 't1', 1, 0, 0, 'mouse'],
        ['wait', 2000],
        ['up', 1],
        ['click', 't1', true],
      ],
      ['tap t1'],
    ],
    [
      'the right button is',
      [
        ['down', 't1', 1, 0, 0, 'mouse', 2],
        ['menu', 't1', 'mouse'],
        ['up', 1],
      ],
      ['long t1'],
    ],
    ['the menu key is', [['menu', 't1', undefined]], ['long t1']],
    [
      'Enter after a finger long press is a tap',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', LONG_PRESS_MS],
        ['up', 1],
        ['click', 't1', false],
      ],
      ['long t1', 'tap t1'],
    ],
    [
      'the touch browser’s own context menu does not count twice',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['wait', LONG_PRESS_MS],
        ['menu', 't1', 'touch'],
        ['up', 1],
        ['click', 't1', true],
      ],
      ['long t1'],
    ],
    [
      'the map took the finger over (a pinch started elsewhere)',
      [['down', 't1', 1, 0, 0, 'touch'], ['cancel'], ['wait', LONG_PRESS_MS], ['up', 1], ['click', 't1', true]],
      [],
    ],
    [
      'a cancel with nothing pressed leaves the next tap alone',
      [['cancel'], ['down', 't1', 1, 0, 0, 'touch'], ['up', 1], ['click', 't1', true]],
      ['tap t1'],
    ],
    [
      'a second finger makes it a pinch',
      [
        ['down', 't1', 1, 0, 0, 'touch'],
        ['down', 't2', 2, 50, 50, 'touch'],
        ['wait', LONG_PRESS_MS],
        ['up', 1],
        ['up', 2],
        ['click', 't1', true],
      ],
      [],
    ],
  ])('%s', (_, steps, expected) => {
    expect(run(steps)).toEqual(expected);
  });
});

describe('the click after a finger’s long press, wherever it lands', () => {
  const click = (target: EventTarget) => {
    const e = new Event('click', { cancelable: true });
    target.dispatchEvent(e);
    return e.defaultPrevented ? 'swallowed' : 'passed';
  };

  it.each<[string, (t: EventTarget, g: LiftGuard) => void, string[]]>([
    ['unarmed, clicks pass', () => {}, ['passed', 'passed']],
    ['armed, the one click is swallowed and the next passes', (_, g) => g.arm(), ['swallowed', 'passed']],
    [
      'a new press before any click disarms it',
      (t, g) => (g.arm(), t.dispatchEvent(new Event('pointerdown'))),
      ['passed', 'passed'],
    ],
    ['armed twice still swallows one click', (_, g) => (g.arm(), g.arm()), ['swallowed', 'passed']],
    ['disarmed by the floor going away', (_, g) => (g.arm(), g.disarm()), ['passed', 'passed']],
  ])('%s', (_, before, expected) => {
    const target = new EventTarget();
    before(target, new LiftGuard(target));
    expect([click(target), click(target)]).toEqual(expected);
  });

  it('the long-press timer arms it for fingers only', () => {
    vi.useFakeTimers();
    const held: string[] = [];
    const press = new LongPress({ tap: () => {}, longPress: () => {}, fingerHeld: () => held.push('held') });
    press.down('t1', 1, 0, 0, 'touch', 0);
    vi.advanceTimersByTime(LONG_PRESS_MS);
    press.contextMenu('t2', 'mouse');
    expect(held).toEqual(['held']);
    vi.useRealTimers();
  });
});
