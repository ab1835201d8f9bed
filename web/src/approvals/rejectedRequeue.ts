// Rejected events that another approval can cure go back to the approval
// list, one token each, as the event was (without the refused token); the
// hub link then forgets them as rejections.
import type { OrderFacts } from '../core/approvals';
import type { PosEvent } from '../core/events';
import type { RejectedItem } from '../hub/syncRules';
import type { PendingApprovals } from './pendingApprovals';
import { reapprovalPermission, withoutToken } from './rejectedRules';

export interface RequeueDeps {
  pending: PendingApprovals;
  factsOf(event: PosEvent): OrderFacts;
  labelOf(event: PosEvent): string;
  newId(): string;
  now(): number;
}

// Answers the ids of the events now waiting for approval. An event already
// waiting (a restart between the two writes) is not added twice.
export async function requeueRejected(items: readonly RejectedItem[], deps: RequeueDeps): Promise<string[]> {
  const waiting = new Set(deps.pending.items.flatMap((i) => i.events.map((e) => e.id)));
  const back: string[] = [];
  for (const { event, ...rest } of items) {
    const permission = reapprovalPermission({ event, ...rest }, deps.factsOf(event));
    if (permission === null) continue;
    if (!waiting.has(event.id)) {
      await deps.pending.add({
        id: deps.newId(),
        permission,
        actorId: event.employee_id ?? '',
        label: deps.labelOf(event),
        ...(event.aggregate_type === 'order' ? { orderId: event.aggregate_id } : {}),
        events: [withoutToken(event)],
        tokenIndexes: [0],
        createdAt: deps.now(),
      });
      waiting.add(event.id);
    }
    back.push(event.id);
  }
  return back;
}
