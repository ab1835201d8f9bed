// The staff meal queue: one large button per meal waiting for the cashier;
// its dialog takes the money (cash or card) or rejects it with a reason.
import { useEffect, useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import type { Texts } from '../i18n/texts';
import {
  type MealTender,
  REJECT_REASON_MAX,
  STAFF_MEAL_ERROR_TEXT,
  type StaffMeal,
  type StaffMealError,
  type StaffMealPort,
  lineAmount,
} from '../orders/staffMeals';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

// An amount the hub sent in a shape that cannot be read is shown as a dash.
const NO_AMOUNT = '—';

export interface StaffMealsScreenProps {
  texts: Texts;
  layers: BackLayers;
  employeeId: string;
  port: StaffMealPort;
}

export function StaffMealsScreen({ texts, layers, employeeId, port }: StaffMealsScreenProps) {
  const [meals, setMeals] = useState<StaffMeal[] | null>(null);
  const [failure, setFailure] = useState<StaffMealError | null>(null);
  const [open, setOpen] = useState<StaffMeal | null>(null);
  const money = (tiyin: number | null) => (tiyin === null ? NO_AMOUNT : formatMoney(tiyin, texts.locale));

  const load = async () => {
    const outcome = await port.refresh(employeeId);
    if (outcome.ok) {
      setMeals(outcome.value);
      // A meal decided elsewhere leaves, and its dialog with it.
      setOpen((o) => (o && outcome.value.some((m) => m.id === o.id) ? o : null));
    } else setFailure(outcome.error);
  };
  useEffect(() => {
    void load();
    return port.subscribe(() => void load());
  }, [employeeId]);

  const decide = async (run: () => ReturnType<StaffMealPort['approve']>) => {
    setFailure(null);
    const outcome = await run();
    setOpen(null);
    if (!outcome.ok) setFailure(outcome.error);
    await load();
  };

  return (
    <section class="staff-meals" data-testid="staff-meals">
      {failure && (
        <p class="shell-banner tone-danger" role="alert">
          {texts.t(STAFF_MEAL_ERROR_TEXT[failure])}
          {meals === null && (
            <button type="button" onClick={() => void load()}>
              {texts.t('retry')}
            </button>
          )}
        </p>
      )}
      {meals === null ? (
        !failure && <p class="stop-groups-loading">{texts.t('loading')}</p>
      ) : meals.length === 0 ? (
        <div class="meal-empty">
          <h2>{texts.t('mealQueue')}</h2>
          <p>{texts.t('mealQueueEmpty')}</p>
        </div>
      ) : (
        <ul class="meal-queue">
          {meals.map((meal) => (
            <li key={meal.id}>
              <button type="button" class="meal-tile" onClick={() => setOpen(meal)}>
                <strong>{meal.employeeName}</strong>
                <span>{meal.lines.map((l) => `${l.qty}× ${l.name}`).join(', ')}</span>
                <span class="meal-payable">{money(meal.payable)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {open && (
        <MealDialog
          texts={texts}
          layers={layers}
          meal={open}
          money={money}
          onApprove={(tender) => decide(() => port.approve(employeeId, open.id, tender))}
          onReject={(reason) => decide(() => port.reject(employeeId, open.id, reason))}
          onClose={() => setOpen(null)}
        />
      )}
    </section>
  );
}

function MealDialog({
  texts,
  layers,
  meal,
  money,
  onApprove,
  onReject,
  onClose,
}: {
  texts: Texts;
  layers: BackLayers;
  meal: StaffMeal;
  money: (tiyin: number | null) => string;
  onApprove: (tender: MealTender) => Promise<void>;
  onReject: (reason: string) => Promise<void>;
  onClose: () => void;
}) {
  const [busy, setBusy] = useState(false);
  const [rejecting, setRejecting] = useState(false);
  const [reason, setReason] = useState('');
  const run = (action: () => Promise<void>) => async () => {
    setBusy(true);
    await action();
    setBusy(false);
  };
  // Nothing is collected for a meal whose amount cannot be read.
  const payable = meal.payable !== null;
  return (
    <OrderSheet layers={layers} title={meal.employeeName} onClose={onClose} class="meal-dialog">
      <span class="meal-badge">{texts.t('mealWaiting')}</span>
      <ul class="meal-lines">
        {meal.lines.map((line, i) => (
          <li key={i}>
            <span>{`${line.qty} × ${line.name}`}</span>
            <span>{money(lineAmount(line))}</span>
          </li>
        ))}
      </ul>
      {meal.note && <p class="meal-note">{meal.note}</p>}
      {meal.discountPct !== null && <p>{texts.t('mealDiscount', { pct: meal.discountPct })}</p>}
      <p class="meal-take">{texts.t('mealTake', { amount: money(meal.payable) })}</p>
      <div class="meal-actions">
        <button type="button" class="primary" disabled={busy || !payable} onClick={run(() => onApprove('cash'))}>
          {texts.t('mealApproveCash')}
        </button>
        <button type="button" disabled={busy || !payable} onClick={run(() => onApprove('card'))}>
          {texts.t('mealApproveCard')}
        </button>
        {!rejecting && (
          <button type="button" disabled={busy} onClick={() => setRejecting(true)}>
            {texts.t('mealReject')}
          </button>
        )}
      </div>
      {rejecting && (
        <div class="meal-reject">
          <label>
            {texts.t('mealRejectReason')}
            <input
              type="text"
              maxLength={REJECT_REASON_MAX}
              value={reason}
              onInput={(e) => setReason(e.currentTarget.value)}
            />
          </label>
          <button type="button" class="danger" disabled={busy} onClick={run(() => onReject(reason))}>
            {texts.t('mealReject')}
          </button>
        </div>
      )}
    </OrderSheet>
  );
}
