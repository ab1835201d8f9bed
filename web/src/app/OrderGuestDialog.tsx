// A guest of the restaurant's CRM on the order: the phone, the hub's search,
// the guest found with their alerts, and "Link"; an order that has a guest
// offers "Remove guest" instead. Only the search waits for the hub.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { type FoundGuest, type GuestLookup, type GuestLookupAnswer, guestPhoneDigits } from '../orders/guestLink';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface OrderGuestDialogProps {
  texts: Texts;
  layers: BackLayers;
  lookup: GuestLookup;
  // The order has a guest; their name when this terminal linked them.
  linked: { name?: string } | null;
  onLink: (guest: FoundGuest) => void;
  onRemove: () => void;
  onClose: () => void;
}

type Search = { kind: 'idle' } | { kind: 'busy' } | GuestLookupAnswer;

export function GuestAlerts({ guest }: { guest: FoundGuest }) {
  return (
    <ul class="guest-alerts">
      {guest.alerts.map((a, i) => (
        <li key={i} data-kind={a.kind}>
          {a.text}
        </li>
      ))}
    </ul>
  );
}

export function OrderGuestDialog({ texts, layers, lookup, linked, onLink, onRemove, onClose }: OrderGuestDialogProps) {
  const [phone, setPhone] = useState('');
  const [tried, setTried] = useState(false);
  const [search, setSearch] = useState<Search>({ kind: 'idle' });
  // Only the latest search may answer, and only while the dialog is open.
  const latest = useRef(0);
  useEffect(() => () => void (latest.current = -1), []);
  const digits = guestPhoneDigits(phone);

  async function find() {
    setTried(true);
    if (digits === null) return;
    const id = ++latest.current;
    setSearch({ kind: 'busy' });
    const answer = await lookup(digits).catch((): GuestLookupAnswer => ({ kind: 'error', error: 'serverUnreachable' }));
    if (latest.current === id) setSearch(answer);
  }

  const title = texts.t('guestLink');
  return (
    <OrderSheet layers={layers} title={title} onClose={onClose} class="guest-dialog">
      {linked && (
        <div class="guest-linked">
          <p>
            {texts.t('guestLinked')}
            {linked.name ? `: ${linked.name}` : ''}
          </p>
          <button type="button" class="danger" onClick={onRemove}>
            {texts.t('guestRemove')}
          </button>
        </div>
      )}
      <form
        class="guest-search"
        onSubmit={(e) => {
          e.preventDefault();
          void find();
        }}
      >
        <label class="field">
          {texts.t('guestPhone')}
          <input
            type="tel"
            inputMode="tel"
            autoComplete="off"
            value={phone}
            onInput={(e) => {
              setPhone((e.target as HTMLInputElement).value);
              setTried(false);
            }}
          />
        </label>
        <button type="submit" disabled={search.kind === 'busy'}>
          {texts.t('guestFind')}
        </button>
      </form>
      {tried && digits === null && (
        <p class="field-error" role="alert">
          {texts.t('guestPhoneInvalid')}
        </p>
      )}
      {search.kind === 'error' && (
        <p class="field-error" role="alert">
          {texts.t(search.error)}
        </p>
      )}
      {search.kind === 'none' && <p class="hint">{texts.t('guestNotFound')}</p>}
      {search.kind === 'found' && (
        <div class="guest-found" data-testid="guest-found">
          <strong>{search.guest.name}</strong>
          <GuestAlerts guest={search.guest} />
          <button type="button" class="primary" onClick={() => onLink(search.guest)}>
            {texts.t('guestLinkAction')}
          </button>
        </div>
      )}
      <div class="sheet-actions">
        <button type="button" onClick={onClose}>
          {texts.t('close')}
        </button>
      </div>
    </OrderSheet>
  );
}
