// The servers of an order: who serves it now (the first opened it), who may
// still be added, and what the servers share. Choosing someone asks for a
// PIN, theirs or a manager's, checked on this terminal; the fourth digit
// adds them and the dialog shows the new list.
import { useState } from 'preact/hooks';
import { coreConstants } from '../core/constants';
import { formatPercent } from '../core/locale';
import type { OrderState } from '../core/orders';
import type { Texts } from '../i18n/texts';
import { addingLock, serversToAdd } from '../orders/servers';
import type { BackLayers } from '../shell/backLayers';
import { pinLength } from '../shell/pinEntry';
import type { Person } from '../staff/verifier';
import { usePinKeypad } from '../approvals/usePinKeypad';
import { OrderSheet } from './OrderSheet';
import { PinPad } from './PinPad';

export interface OrderServersDialogProps {
  texts: Texts;
  layers: BackLayers;
  order: OrderState;
  // The staff who serve tables.
  people: readonly Person[];
  nameOf: (employeeId: string) => string;
  // Whether the PIN confirms adding the employee.
  confirm: (pin: string, employeeId: string) => Promise<boolean>;
  onAdd: (employeeId: string) => void;
  onClose: () => void;
}

function ServerPin(p: {
  texts: Texts;
  person: Person;
  confirm: OrderServersDialogProps['confirm'];
  onAdd: () => void;
}) {
  const [wrong, setWrong] = useState(false);
  const pad = usePinKeypad(
    (pin) => p.confirm(pin, p.person.id),
    (ok) => (ok === true ? p.onAdd() : setWrong(true)),
  );
  return (
    <div class="approval-pad">
      <h3>{p.texts.t('serverPinPrompt', { name: p.person.name })}</h3>
      <PinPad
        digits={pad.digits}
        length={pinLength()}
        wrong={wrong}
        message={wrong ? p.texts.t('pinWrongOrDenied') : ''}
        onKey={(k) => pad.key(k) && setWrong(false)}
        disabled={pad.busy}
      />
    </div>
  );
}

export function OrderServersDialog(p: OrderServersDialogProps) {
  const { texts, order } = p;
  const [chosen, setChosen] = useState<Person | null>(null);
  const { MAX_SERVERS, SERVERS_RATE_BP } = coreConstants().orders;
  const lock = addingLock(order);
  const candidates = serversToAdd(order, p.people);

  return (
    <OrderSheet layers={p.layers} title={texts.t('serversTitle')} onClose={p.onClose} class="servers-dialog">
      <ul class="server-list" data-testid="order-servers">
        {order.servers.map((id, i) => (
          <li key={id}>
            <span>{p.nameOf(id)}</span>
            {i === 0 && <small class="tag">{texts.t('openedBy')}</small>}
          </li>
        ))}
      </ul>
      <p class="hint">{texts.t('shareSplit', { rate: formatPercent(SERVERS_RATE_BP, texts.locale) })}</p>
      <p class="hint">{texts.t('maxServers', { n: MAX_SERVERS })}</p>
      {lock === 'paid' && <p class="entry-reason">{texts.t('serversLockedPaid')}</p>}
      {lock === null && chosen === null && (
        <>
          <h3>{texts.t('serversToAdd')}</h3>
          {candidates.length === 0 ? (
            <p class="hint">{texts.t('serversNoneToAdd')}</p>
          ) : (
            <div class="server-choices">
              {candidates.map((person) => (
                <button type="button" key={person.id} onClick={() => setChosen(person)}>
                  {person.name}
                </button>
              ))}
            </div>
          )}
        </>
      )}
      {lock === null && chosen !== null && (
        <ServerPin
          key={chosen.id}
          texts={texts}
          person={chosen}
          confirm={p.confirm}
          onAdd={() => {
            setChosen(null);
            p.onAdd(chosen.id);
          }}
        />
      )}
      <div class="sheet-actions">
        {chosen !== null && (
          <button type="button" onClick={() => setChosen(null)}>
            {texts.t('cancel')}
          </button>
        )}
        <button type="button" onClick={p.onClose}>
          {texts.t('close')}
        </button>
      </div>
    </OrderSheet>
  );
}
