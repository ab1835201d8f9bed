// What the signed-in person may do on an order, as steps: done directly, done
// after a manager's approval, or not offered. A denied void is still offered:
// a manager's approval raises it.
import type { Level } from '../core/permissions';

export type AccessStep = 'allow' | 'pin' | 'deny';

export const stepOf = (level: Level): AccessStep =>
  level === 'allow' ? 'allow' : level === 'require_pin' ? 'pin' : 'deny';

export const SERVER_SHARES = 'order.server_shares';

// The waiter shares: changed directly, after a manager's approval, or only seen.
export type SharesAccess = 'edit' | 'pin' | 'view';

export const sharesAccessOf = (level: Level): SharesAccess =>
  level === 'allow' ? 'edit' : level === 'require_pin' ? 'pin' : 'view';

export const VOID_PRE = 'order.void_line_pre';
export const VOID_POST = 'order.void_line_post';
export const CANCEL = 'order.cancel';

export const DISCOUNT_CHECK = 'order.discount_check';
export const DISCOUNT_LINE = 'order.discount_line';
export const COMP = 'order.comp';
export const MOVE_LINE = 'order.move_line';
export const CHECK_SPLIT = 'check.split';
export const CUSTOM_LINE = 'check.custom_line';

export interface OrderAccess {
  voidPre: AccessStep;
  voidPost: AccessStep;
  // Cancelling an order the kitchen already cooks for.
  cancel: AccessStep;
  // Both discount permissions denied: the discount is not for this role.
  discountDenied: boolean;
  // Null: no shares on this terminal.
  shares: SharesAccess | null;
  // A gift dish: like a void, a denied role is raised by a manager.
  comp: AccessStep;
  // Moving dishes to another order or table; denied: no move at all.
  move: AccessStep;
  // Dishes onto a check of their own.
  split: AccessStep;
  // Marking a sent dish as to go (a new one is always marked directly).
  takeaway: AccessStep;
  // A line typed by hand: only for those allowed, never by approval.
  customLine: boolean;
}

// A terminal without a hub: removing a new line is free; voiding a sent one,
// cancelling a cooking order, a gift, a move, a split or a sent dish marked
// as to go takes a manager.
export const UNLINKED_ACCESS: OrderAccess = {
  voidPre: 'allow',
  voidPost: 'pin',
  cancel: 'pin',
  discountDenied: false,
  shares: null,
  comp: 'pin',
  move: 'pin',
  split: 'pin',
  takeaway: 'pin',
  customLine: true,
};

export const orderAccess = (levelOf: (permission: string) => Level): OrderAccess => ({
  voidPre: stepOf(levelOf(VOID_PRE)),
  voidPost: stepOf(levelOf(VOID_POST)),
  cancel: stepOf(levelOf(CANCEL)),
  discountDenied: stepOf(levelOf(DISCOUNT_CHECK)) === 'deny' && stepOf(levelOf(DISCOUNT_LINE)) === 'deny',
  shares: sharesAccessOf(levelOf(SERVER_SHARES)),
  comp: stepOf(levelOf(COMP)),
  move: stepOf(levelOf(MOVE_LINE)),
  split: stepOf(levelOf(CHECK_SPLIT)),
  takeaway: stepOf(levelOf(DISCOUNT_LINE)),
  customLine: levelOf(CUSTOM_LINE) === 'allow',
});

export const needsApproval = (step: AccessStep): boolean => step !== 'allow';
