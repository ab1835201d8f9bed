// The command bridge between a terminal's page and its database: the page's
// store calls wait in the host's one queue and run one at a time, in order,
// when the schedule lets the host take the next one. A crash loses the calls
// not yet run (a call that ran is in the database whole); a page that is gone
// never gets its answers. The bridge also keeps, for the checks, which events
// the database took into the queue and which are still there.
import type { PosEvent } from '../../src/events/envelope';
import type { Store } from '../../src/store/store';

interface Call {
  name: string;
  args: unknown[];
  alive: () => boolean;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

const never = <T>(): Promise<T> => new Promise<T>(() => {});

export class Bridge {
  // Every event the database took into the queue (the queue "accepted" it).
  readonly accepted = new Set<string>();
  // The events in the database's queue now.
  readonly queued = new Set<string>();
  private readonly calls: Call[] = [];

  constructor(private readonly db: Store) {}

  get waiting(): number {
    return this.calls.length;
  }

  // The store as one life of the page sees it.
  storeFor(alive: () => boolean): Store {
    return new Proxy(this.db, {
      get: (target, prop, receiver) => {
        const value: unknown = Reflect.get(target, prop, receiver);
        if (typeof value !== 'function') return value;
        return (...args: unknown[]) =>
          alive()
            ? new Promise((resolve, reject) => this.calls.push({ name: String(prop), args, alive, resolve, reject }))
            : never();
      },
    });
  }

  // The host runs the next call.
  async runOne(): Promise<string> {
    const call = this.calls.shift()!;
    const method = Reflect.get(this.db, call.name) as (...a: unknown[]) => Promise<unknown>;
    let outcome: { ok: true; value: unknown } | { ok: false; error: unknown };
    try {
      outcome = { ok: true, value: await method.apply(this.db, call.args) };
      this.note(call);
    } catch (error) {
      outcome = { ok: false, error };
    }
    if (call.alive()) {
      if (outcome.ok) call.resolve(outcome.value);
      else call.reject(outcome.error);
    }
    return call.name;
  }

  // The process died: the calls still waiting never run.
  crash(): number {
    return this.calls.splice(0).length;
  }

  private note(call: Call): void {
    if (call.name === 'enqueue') {
      for (const e of call.args[0] as PosEvent[]) {
        this.accepted.add(e.id);
        this.queued.add(e.id);
      }
    } else if (call.name === 'ackQueue') {
      for (const id of call.args[0] as string[]) this.queued.delete(id);
    }
  }
}
