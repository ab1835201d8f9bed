// Where the picked dishes go: a new check of this order, another open order,
// or a free table (a new order opens there). A target is taken at once when
// the person may move dishes; otherwise the manager's PIN comes last, under
// the dishes and the chosen target.
import { useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { MOVE_LINE } from '../orders/access';
import type { Approve } from '../orders/approval';
import type { MoveTargets } from '../orders/moveTargets';
import type { BackLayers } from '../shell/backLayers';
import type { TableRow } from '../store/store';
import { OrderApprovalPad } from './OrderApprovalPad';
import { OrderSheet } from './OrderSheet';

export type MoveTarget = { kind: 'check' } | { kind: 'order'; orderId: string } | { kind: 'table'; table: TableRow };

export interface OrderMoveDialogProps {
  texts: Texts;
  layers: BackLayers;
  // The picked dishes as "2 × Plov, 1 × Choy".
  dishes: string;
  targets: MoveTargets;
  // A new check of this order is offered.
  newCheck: boolean;
  approval: boolean;
  approve: Approve;
  onMove: (target: MoveTarget, authorizedBy?: string) => void;
  onClose: () => void;
}

export function OrderMoveDialog(p: OrderMoveDialogProps) {
  const { texts, targets } = p;
  const [chosen, setChosen] = useState<{ target: MoveTarget; label: string } | null>(null);
  const tableLabel = (t: TableRow) => `${texts.t('table')} ${t.label}`;
  const choose = (target: MoveTarget, label: string) => {
    // A new check stays within the order: no move right is involved.
    if (p.approval && target.kind !== 'check') setChosen({ target, label });
    else p.onMove(target);
  };
  const none = !p.newCheck && targets.orders.length === 0 && targets.tables.length === 0;

  return (
    <OrderSheet
      layers={p.layers}
      title={chosen ? `${p.dishes} → ${chosen.label}` : texts.t('moveTargetTitle')}
      onClose={p.onClose}
      class="move-dialog"
    >
      {chosen ? (
        <OrderApprovalPad
          texts={texts}
          permission={MOVE_LINE}
          approve={p.approve}
          summary={`${p.dishes} → ${chosen.label}`}
          ready={true}
          onApproved={(authorizedBy) => p.onMove(chosen.target, authorizedBy)}
        />
      ) : none ? (
        <p class="hint">{texts.t('moveLineNoTables')}</p>
      ) : (
        <>
          {p.newCheck && (
            <div class="move-targets">
              <button type="button" onClick={() => choose({ kind: 'check' }, texts.t('moveNewCheck'))}>
                {texts.t('moveNewCheck')}
              </button>
            </div>
          )}
          {targets.orders.length > 0 && (
            <>
              <h3>{texts.t('moveOpenOrders')}</h3>
              <div class="move-targets">
                {targets.orders.map((o) => (
                  <button
                    type="button"
                    key={o.orderId}
                    onClick={() => choose({ kind: 'order', orderId: o.orderId }, o.label)}
                  >
                    {o.label}
                  </button>
                ))}
              </div>
            </>
          )}
          {targets.tables.length > 0 && (
            <>
              <h3>{texts.t('moveLineFreeTables')}</h3>
              <div class="move-targets">
                {targets.tables.map((t) => (
                  <button type="button" key={t.id} onClick={() => choose({ kind: 'table', table: t }, tableLabel(t))}>
                    {tableLabel(t)}
                  </button>
                ))}
              </div>
            </>
          )}
        </>
      )}
      <div class="sheet-actions">
        <button type="button" onClick={p.onClose}>
          {texts.t('cancel')}
        </button>
      </div>
    </OrderSheet>
  );
}
