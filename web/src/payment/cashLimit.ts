// The cash limit: one product code may not take more than a legal limit in
// cash on a check, and only the hub knows the limits. The terminal asks only
// for large cash payments while online (ordinary payments never wait for the
// network), pushes its queue first so the hub knows the check, and never
// blocks a payment when the hub cannot say: the hub warns the manager later.
import { ApiError } from '../hub/call';
import type { StaffCalls } from '../hub/staffCalls';
import type { Tiyin } from '../core/money';
import { META_REFERENCE, type Store } from '../store/store';

// Cash payments from 5 000 000 so'm on are checked.
export const CASH_CHECK_FLOOR: Tiyin = 500_000_000;

export type CashLimitAnswer =
  | { kind: 'allowed' }
  | { kind: 'refused'; code: string; amount: Tiyin; limit: Tiyin }
  // No session, no network, an unknown check, a server error: the payment closes.
  | { kind: 'unknown' };

export const cashCheckApplies = (online: boolean, tender: string, payable: Tiyin): boolean =>
  online && tender === 'cash' && payable >= CASH_CHECK_FLOOR;

interface Refusal {
  allowed?: boolean;
  code?: string;
  details?: { ikpu_code?: string; amount?: number; limit?: number };
}

// The hub's answer as the screen reads it.
export function answerOf(body: Refusal | null | undefined): CashLimitAnswer {
  if (body?.allowed === true) return { kind: 'allowed' };
  if (body?.allowed === false && body.code === 'UP246_CASH_LIMIT') {
    const d = body.details ?? {};
    return { kind: 'refused', code: d.ikpu_code ?? '', amount: d.amount ?? 0, limit: d.limit ?? 0 };
  }
  return { kind: 'unknown' };
}

export interface CashLimitDeps {
  calls: StaffCalls;
  online: () => boolean;
  // Sends the queue now; done when the push ended, however it ended.
  push: () => Promise<void>;
  // Whether the tenant switched the check off (kept reference).
  switchedOff: () => Promise<boolean>;
}

export interface CashLimitPort {
  online(): boolean;
  check(employeeId: string, checkId: string, amount: Tiyin): Promise<CashLimitAnswer>;
}

export function cashLimitPort(deps: CashLimitDeps): CashLimitPort {
  return {
    online: deps.online,
    async check(employeeId, checkId, amount) {
      try {
        if (await deps.switchedOff()) return { kind: 'allowed' };
        await deps.push().catch(() => {});
        const session = await deps.calls.sessionFor(employeeId);
        if (!session) return { kind: 'unknown' };
        return answerOf(
          await deps.calls.call<Refusal>(`/checks/${encodeURIComponent(checkId)}/validate-payment`, {
            method: 'POST',
            auth: { staff: session },
            body: { tender_type: 'cash', amount },
          }),
        );
      } catch (error) {
        // A refusal may come as an error answer carrying the same fields.
        if (error instanceof ApiError && error.code === 'UP246_CASH_LIMIT')
          return answerOf({ allowed: false, code: error.code, details: error.details as Refusal['details'] });
        return { kind: 'unknown' };
      }
    },
  };
}

// The tenant's switch in the kept reference: off only when set to false.
export async function cashLimitOff(store: Pick<Store, 'getMeta'>): Promise<boolean> {
  try {
    const raw = await store.getMeta(META_REFERENCE);
    const sections = raw === null ? {} : ((JSON.parse(raw) as { sections?: Record<string, unknown> }).sections ?? {});
    const tenant = sections.tenant as { settings?: { up246_cash_limit?: { enabled?: unknown } } } | undefined;
    return tenant?.settings?.up246_cash_limit?.enabled === false;
  } catch {
    return false;
  }
}
