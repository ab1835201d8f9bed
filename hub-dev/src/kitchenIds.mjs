// The hub's side of the kitchen ticket identifiers and print keys. When an
// order is sent (or sent dishes are cancelled) the hub names its tickets from
// the event; a terminal that printed the same tickets while the hub was away
// names them with its own code, and the two must agree to the character, or
// the hub takes the terminal's ticket for a new job and the kitchen cooks the
// dish twice. The texts are written out here independently of the terminal;
// only the name-based identifier itself (SHA-256, version digit 8) is the
// shared rule of the core.
import { loadCore } from './core.mjs';

/** A line without a chosen course is course 1 on both sides. */
export const courseNoOf = (course) => (typeof course === 'number' && Number.isFinite(course) ? course : 1);

/**
 * The identifier formulas over a `uuidFromName` (name → 36-character id).
 * @param {(name: string) => string} uuidFromName
 */
export function kitchenIds(uuidFromName) {
  const kitchenTicketId = (firedEventId, stationId, course) =>
    uuidFromName(`kds:${firedEventId}:${stationId}:${courseNoOf(course)}`);
  const voidKey = (name) => `voidprint:${name}`;
  const voidJob = (key) => ({ jobId: uuidFromName(`print:${key}`), key });
  return {
    kitchenTicketId,
    kitchenPrintKey: (ticketId) => `kitchen:${ticketId}`,
    passTicketId: (firedEventId) => uuidFromName(`pass:${firedEventId}`),
    passPrintKey: (passTicketId) => `pass:${passTicketId}`,

    /**
     * The station tickets of a sending: one per station and course of the
     * sent lines that have a preparation station, in order of first
     * appearance.
     * @param {string} firedEventId
     * @param {{lineId: string, prepStationId?: string, courseNo?: number}[]} lines every line of the order
     * @param {string[]} lineIds the lines of this sending
     */
    ticketsOfSending(firedEventId, lines, lineIds) {
      const sent = new Set(lineIds);
      const tickets = new Map();
      for (const line of lines) {
        if (!sent.has(line.lineId) || !line.prepStationId) continue;
        const courseNo = courseNoOf(line.courseNo);
        const group = `${line.prepStationId}:${courseNo}`;
        if (tickets.has(group)) continue;
        const ticketId = kitchenTicketId(firedEventId, line.prepStationId, courseNo);
        tickets.set(group, { stationId: line.prepStationId, courseNo, ticketId, key: `kitchen:${ticketId}` });
      }
      return [...tickets.values()];
    },

    /** The pass ticket of a sending. */
    passOfSending(firedEventId) {
      const ticketId = uuidFromName(`pass:${firedEventId}`);
      return { ticketId, key: `pass:${ticketId}` };
    },

    /** The cancellation ticket of one station. */
    voidOfStation: (voidEventId, stationId) => voidJob(voidKey(`void:${voidEventId}:${stationId}`)),
    /** The pass's cancellation ticket. */
    voidOfPass: (voidEventId) => voidJob(voidKey(`void-pass:${voidEventId}`)),
  };
}

/**
 * The formulas with the name-based identifier of the core module in `dir`
 * (default $KAVROL_WASM_DIR, else the shared wasm build), and its `call`.
 * @param {string} [dir]
 */
export async function loadKitchenIds(dir) {
  const { call } = await loadCore(dir, ['uuidFromName']);
  return { ids: kitchenIds((name) => call('uuidFromName', [name])), call };
}
