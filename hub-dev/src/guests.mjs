// The restaurant's guests (its CRM) as the order screen looks them up: by the
// exact digits of a phone. The answer names the guest and the alerts (allergies
// and the like), never the phone; anonymous and deleted guests are never found.
import { invalid } from './errors.mjs';

const PHONE_DIGITS = /^[0-9]{9,15}$/;

/** GET /guests/lookup?phone=: {guest: null} or {guest: {id, name, alerts}}. */
export function lookupGuest(guests, phone) {
  if (typeof phone !== 'string' || !PHONE_DIGITS.test(phone)) {
    throw invalid('phone 9 dan 15 tagacha raqam boʻlishi kerak', { field: 'phone' });
  }
  const guest = guests.find((g) => g.phone === phone && !g.is_anonymous && !g.deleted_at);
  if (!guest) return { guest: null };
  return { guest: { id: guest.id, name: guest.name, alerts: guest.alerts.map(({ kind, text }) => ({ kind, text })) } };
}
