// The pointer, click and context-menu handlers of tiles that take a tap and a
// long press (the floor's tables, the menu's dish cards): one long-press
// tracker for the whole set (one finger presses one tile).
import type { JSX } from 'preact';
import { useEffect, useMemo, useRef } from 'preact/hooks';
import { LiftGuard, LongPress, type PressEvents } from '../shell/longPress';

type PressProps = Pick<
  JSX.HTMLAttributes<HTMLButtonElement>,
  'onPointerDown' | 'onPointerMove' | 'onPointerUp' | 'onPointerCancel' | 'onPointerLeave' | 'onClick' | 'onContextMenu'
>;

export interface Press {
  // The handlers of one tile.
  on: (id: string) => PressProps;
  // A pinch or a drag of the map took over the press.
  cancel: () => void;
}

export function usePress(events: Partial<PressEvents>): Press {
  const current = useRef(events);
  current.current = events;
  const guard = useMemo(() => new LiftGuard(window), []);
  const press = useMemo(
    () =>
      new LongPress({
        tap: (id) => current.current.tap?.(id),
        longPress: (id) => current.current.longPress?.(id),
        fingerHeld: () => guard.arm(),
      }),
    [guard],
  );
  useEffect(
    () => () => {
      press.dispose();
      guard.disarm();
    },
    [press, guard],
  );
  const on = (id: string): PressProps => ({
    onPointerDown: (e) => press.down(id, e.pointerId, e.clientX, e.clientY, e.pointerType, e.button),
    onPointerMove: (e) => press.move(e.pointerId, e.clientX, e.clientY),
    onPointerUp: (e) => press.up(e.pointerId),
    onPointerCancel: (e) => press.up(e.pointerId),
    onPointerLeave: (e) => press.up(e.pointerId),
    // A click from Enter or Space has no pointer position to speak of: detail 0.
    onClick: (e) => {
      if (!press.click(id, e.detail > 0)) e.preventDefault();
    },
    onContextMenu: (e) => {
      e.preventDefault();
      press.contextMenu(id, (e as unknown as Partial<PointerEvent>).pointerType);
    },
  });
  return { on, cancel: () => press.cancel() };
}
