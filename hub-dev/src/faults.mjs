// Fault switches for tests and demos: the hub goes offline, answers 5xx,
// stalls, or rejects every pushed event with a given code; and one-shot
// notices the hub's own logic does not make here (a dish that went onto a new
// check, a refund split across payments), given to the next accepted event.
// Admin requests and the page itself are never affected.
import { invalid } from './errors.mjs';

const MODES = ['offline', 'status5xx', 'stall'];

export class Faults {
  constructor() {
    this.mode = null;
    this.status = 503;
    this.errorBody = false;
    this.reject = null;
    /** @type {{code: string, details: object}[]} */
    this.notices = [];
    /** @type {Set<import('node:http').ServerResponse>} */
    this.stalled = new Set();
    this.onOffline = () => {};
  }

  /** Switches a lasting fault on, or everything off with `clear`. */
  set(body) {
    const fault = body?.fault;
    if (fault === 'clear') return this.clear();
    if (fault === 'rejectCode') {
      if (typeof body.code !== 'string' || !/^[A-Z][A-Z0-9_]{1,63}$/.test(body.code))
        throw invalid('code kerak (masalan DAY_CLOSED)');
      this.reject = {
        code: body.code,
        message: typeof body.message === 'string' ? body.message : 'server eventni rad etdi',
      };
      return this.describe();
    }
    if (fault === 'notice') {
      if (typeof body.code !== 'string' || !/^[A-Z][A-Z0-9_]{1,63}$/.test(body.code))
        throw invalid('code kerak (masalan CHECK_REOPENED)');
      const details = body.details ?? {};
      if (typeof details !== 'object' || Array.isArray(details)) throw invalid('details obyekt boʻlishi kerak');
      this.notices.push({ code: body.code, details });
      return this.describe();
    }
    if (!MODES.includes(fault))
      throw invalid('fault notoʻgʻri', {
        allowed: [...MODES, 'rejectCode', 'notice', 'restore', 'revoke', 'clear'],
      });
    if (fault === 'status5xx') {
      const status = body.status ?? 503;
      if (!Number.isInteger(status) || status < 500 || status > 599) throw invalid('status 500..599 boʻlishi kerak');
      this.status = status;
      this.errorBody = Boolean(body.error_body);
    }
    this.mode = fault;
    if (fault === 'offline') this.onOffline();
    return this.describe();
  }

  clear() {
    this.mode = null;
    this.reject = null;
    this.notices = [];
    for (const res of this.stalled) res.destroy();
    this.stalled.clear();
    return this.describe();
  }

  describe() {
    return {
      mode: this.mode,
      status: this.mode === 'status5xx' ? this.status : undefined,
      reject: this.reject?.code ?? null,
      notices: this.notices.map((n) => n.code),
    };
  }

  get offline() {
    return this.mode === 'offline';
  }

  /** The rejection every pushed event gets while switched on, or null. */
  rejection() {
    return this.reject ? { code: this.reject.code, message: this.reject.message } : null;
  }

  /** The notices waiting for the next accepted event, given out once. */
  takeNotices() {
    return this.notices.splice(0);
  }

  /**
   * Handles a hub request under a lasting fault; answers true when the
   * request was taken care of (refused, answered or held).
   */
  intercept(req, res) {
    if (this.mode === 'offline') {
      req.socket.destroy();
      return true;
    }
    if (this.mode === 'stall') {
      this.stalled.add(res);
      res.on('close', () => this.stalled.delete(res));
      return true;
    }
    if (this.mode === 'status5xx') {
      if (this.errorBody) {
        res.writeHead(this.status, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ error: { code: 'EDGE_OFFLINE', message: 'server vaqtincha ishlamayapti' } }));
      } else {
        res.writeHead(this.status, { 'content-type': 'text/html' });
        res.end('<html><body>Service unavailable</body></html>');
      }
      return true;
    }
    return false;
  }
}
