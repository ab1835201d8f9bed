// What the signed-in person may do on an order, as steps: done directly, done
// after a manager's approval, or not offered. A denied void is still offered:
// a manager's approval raises it.
import type { Level } from '../core/permissions';

export type AccessStep = 'allow' | 'pin' | 'deny';

export const stepOf = (level: Level): AccessStep =>
  level === 'allow' ? 'allow' : level === 'require_pin' ? 'pin' : 'deny';

export const VOID_PRE = 'order.void_line_pre';
export const VOID_POST = 'order.void_line_post';

export const DISCOUNT_CHECK = 'order.discount_check';
export const DISCOUNT_LINE = 'order.discount_line';

export interface OrderAccess {
  voidPre: AccessStep;
  voidPost: AccessStep;
  // Both discount permissions denied: the discount is not for this role.
  discountDenied: boolean;
}

// A terminal without a hub: removing a new line is free, voiding a sent one
// takes a manager.
export const UNLINKED_ACCESS: OrderAccess = { voidPre: 'allow', voidPost: 'pin', discountDenied: false };

export const orderAccess = (levelOf: (permission: string) => Level): OrderAccess => ({
  voidPre: stepOf(levelOf(VOID_PRE)),
  voidPost: stepOf(levelOf(VOID_POST)),
  discountDenied: stepOf(levelOf(DISCOUNT_CHECK)) === 'deny' && stepOf(levelOf(DISCOUNT_LINE)) === 'deny',
});

export const needsApproval = (step: AccessStep): boolean => step !== 'allow';
