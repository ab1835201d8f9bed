// One closed check: its lines and sale payments from the hub's order detail,
// and the actions this person may take on it (refund, reopen).
import { useEffect, useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import type { OrderDetail } from '../core/orders';
import type { StaffCallError } from '../hub/staffError';
import type { Texts } from '../i18n/texts';
import { tiyinOf } from '../orders/staffMeals';
import { type HistoryCheck, refundable, reopenable } from '../refunds/history';
import type { RefundPort } from '../refunds/refundPort';
import type { ReopenedNote } from '../refunds/reopenRules';
import type { BackLayers } from '../shell/backLayers';
import { HistoryError, checkLabel, tenderName } from './CheckHistoryScreen';
import { OrderSheet } from './OrderSheet';
import { RefundDialog } from './RefundDialog';
import { ReopenDialog } from './ReopenDialog';

export interface CheckHistoryDetailsProps {
  texts: Texts;
  layers: BackLayers;
  employeeId: string;
  port: RefundPort;
  check: HistoryCheck;
  // The check changed at the hub (a refund went through): the list is read again.
  onChanged: () => void;
  onReopened: (note: ReopenedNote) => void;
  onClose: () => void;
}

type Row = Record<string, unknown>;
const rowsOf = (detail: OrderDetail, key: string, checkId: string): Row[] =>
  (Array.isArray(detail[key]) ? (detail[key] as unknown[]) : []).filter(
    (r): r is Row => typeof r === 'object' && r !== null && (r as Row).check_id === checkId,
  );

export function CheckHistoryDetails(props: CheckHistoryDetailsProps) {
  const { texts, layers, employeeId, port, check, onClose } = props;
  const [detail, setDetail] = useState<OrderDetail | null>(null);
  const [failure, setFailure] = useState<StaffCallError | null>(null);
  const [mode, setMode] = useState<'details' | 'refund' | 'reopen'>('details');
  const label = checkLabel(texts, check);

  const load = async () => {
    setFailure(null);
    const answer = await port.detail(employeeId, check.orderId);
    if (answer.ok) setDetail(answer.value);
    else setFailure(answer.error);
  };
  useEffect(() => void load(), [check.orderId]);

  if (mode === 'refund' && detail)
    return (
      <RefundDialog
        texts={texts}
        layers={layers}
        employeeId={employeeId}
        port={port}
        label={label}
        checkId={check.checkId}
        detail={detail}
        onDone={props.onChanged}
        onClose={onClose}
      />
    );
  if (mode === 'reopen')
    return (
      <ReopenDialog
        texts={texts}
        layers={layers}
        employeeId={employeeId}
        port={port}
        label={label}
        orderId={check.orderId}
        checkId={check.checkId}
        total={check.grandTotal}
        onReopened={props.onReopened}
        onClose={onClose}
      />
    );

  const lines = detail ? rowsOf(detail, 'lines', check.checkId) : [];
  const payments = detail ? rowsOf(detail, 'payments', check.checkId).filter((p) => p.refund_of == null) : [];
  return (
    <OrderSheet layers={layers} title={label} onClose={onClose} class="history-details">
      {failure ? (
        <HistoryError texts={texts} error={failure} onRetry={() => void load()} />
      ) : !detail ? (
        <p class="history-empty">{texts.t('loading')}</p>
      ) : (
        <>
          <ul class="history-lines">
            {lines.map((line) => (
              <li key={String(line.id)}>
                <span>{`${String(line.qty)} × ${String(line.name ?? '')}`}</span>
                {line.void_status != null && <span class="history-badge voided">{texts.t('histVoided')}</span>}
                {line.refund_id != null && <span class="history-badge refunded">{texts.t('statusRefunded')}</span>}
              </li>
            ))}
          </ul>
          <ul class="history-payments">
            {payments.map((p) => (
              <li key={String(p.id)}>
                <span>{tenderName(texts, String(p.tender_type))}</span>
                <span class="money">{formatMoney(tiyinOf(p.amount) ?? 0, texts.locale)}</span>
              </li>
            ))}
          </ul>
          <div class="history-actions">
            {port.mayRefund(employeeId) && refundable(check) && (
              <button type="button" class="primary" onClick={() => setMode('refund')}>
                {texts.t('refundTheCheck')}
              </button>
            )}
            {port.mayReopen(employeeId) && port.online() && reopenable(check) && (
              <button type="button" onClick={() => setMode('reopen')}>
                {texts.t('reopenCheck')}
              </button>
            )}
          </div>
        </>
      )}
    </OrderSheet>
  );
}
