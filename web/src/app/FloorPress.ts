// The pointer, click and context-menu handlers of a table on the floor, one
// long-press tracker for the whole floor (one finger presses one table).
import type { JSX } from 'preact';
import { useEffect, useMemo, useRef } from 'preact/hooks';
import { LongPress, type PressEvents } from '../floor/longPress';

type PressProps = Pick<
  JSX.HTMLAttributes<HTMLButtonElement>,
  'onPointerDown' | 'onPointerMove' | 'onPointerUp' | 'onPointerCancel' | 'onPointerLeave' | 'onClick' | 'onContextMenu'
>;

export function usePress(events: Partial<PressEvents>): (id: string) => PressProps {
  const current = useRef(events);
  current.current = events;
  const press = useMemo(
    () =>
      new LongPress({
        tap: (id) => current.current.tap?.(id),
        longPress: (id) => current.current.longPress?.(id),
      }),
    [],
  );
  useEffect(() => () => press.dispose(), [press]);
  return (id) => ({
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
}
