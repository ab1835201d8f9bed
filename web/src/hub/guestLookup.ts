// The guest lookup of a linked terminal: GET /guests/lookup with the link's
// current staff session. Online only; every failure becomes the text key the
// guest dialog shows, and an answer of the wrong shape is a failure too.
import { type GuestLookup, type GuestLookupAnswer, guestOfAnswer } from '../orders/guestLink';
import { ApiError, OfflineError, type Transport, call } from './call';

export interface GuestLookupDeps {
  baseUrl: string;
  online(): boolean;
  // The staff session the link pushes with; null without one.
  token(): string | null;
  transport?: Transport;
}

export function guestLookup(deps: GuestLookupDeps): GuestLookup {
  return async (digits): Promise<GuestLookupAnswer> => {
    if (!deps.online()) return { kind: 'error', error: 'guestNeedsOnline' };
    const token = deps.token();
    if (!token) return { kind: 'error', error: 'shiftNeedsSession' };
    let answer: unknown;
    try {
      answer = await call(deps.baseUrl, `/guests/lookup?phone=${encodeURIComponent(digits)}`, {
        auth: { staff: token },
        transport: deps.transport,
      });
    } catch (error) {
      if (error instanceof OfflineError) return { kind: 'error', error: 'guestNeedsOnline' };
      if (error instanceof ApiError && error.status === 401) return { kind: 'error', error: 'shiftNeedsSession' };
      return { kind: 'error', error: 'serverUnreachable' };
    }
    const guest = guestOfAnswer(answer);
    if (guest === undefined) return { kind: 'error', error: 'serverUnreachable' };
    return guest ? { kind: 'found', guest } : { kind: 'none' };
  };
}
