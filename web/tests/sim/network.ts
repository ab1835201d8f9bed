// The simulated network between the terminals and the hub. A request waits
// in the network until the schedule delivers it, in any order; on the way it
// may be lost, delivered twice, answered by a gateway instead of the hub, or
// refused while the hub is down, and its answer may be lost or come late. A
// request whose sender gave up (time-out) or died may still reach the hub.
import type { TransportRequest, TransportResponse } from '../../src/hub/call';
import type { Rng } from '../scenario/prng';
import type { HubAnswer, VirtualHub } from './virtualHub';

// How the network treats what it carries; chances per request.
export interface Weather {
  down: boolean; // the hub is off: connections are refused at once
  gateway5xx: boolean; // a proxy answers 502/503 in the hub's place
  lossP: number; // a request vanishes (the sender waits for its time-out)
  answerLossP: number; // the hub acted, the answer vanishes
  duplicateP: number; // the hub gets the request twice
}

export const CALM: Weather = { down: false, gateway5xx: false, lossP: 0, answerLossP: 0, duplicateP: 0 };

interface Message {
  n: number;
  from: string;
  url: string;
  request: Pick<TransportRequest, 'method' | 'headers' | 'body'>;
  // False once the sender stopped waiting (time-out or death).
  waiting: () => boolean;
  settle: (outcome: { answer: HubAnswer } | { error: Error }) => void;
  answer?: HubAnswer;
}

export interface NetworkCounts {
  delivered: number;
  lost: number;
  answersLost: number;
  duplicated: number;
  refused: number;
  late: number; // reached the hub after the sender stopped waiting
}

const gatewayAnswer = (rng: Rng): HubAnswer => ({
  status: rng.pick([502, 503]),
  text: '<html><body>Bad gateway</body></html>',
});

function asResponse(answer: HubAnswer): TransportResponse {
  return { status: answer.status, statusText: '', text: () => Promise.resolve(answer.text) };
}

export class Network {
  weather: Weather = { ...CALM };
  readonly counts: NetworkCounts = { delivered: 0, lost: 0, answersLost: 0, duplicated: 0, refused: 0, late: 0 };
  private readonly toHub: Message[] = [];
  private readonly toSender: Message[] = [];
  private serial = 0;

  constructor(
    private readonly hub: VirtualHub,
    private readonly rng: Rng,
  ) {}

  // A transport for one life of a terminal: nothing reaches a dead page.
  transport(from: string, alive: () => boolean) {
    return (url: string, request: TransportRequest): Promise<TransportResponse> =>
      new Promise<TransportResponse>((resolve, reject) => {
        if (!alive()) return;
        if (request.signal.aborted) {
          reject(new DOMException('aborted', 'AbortError'));
          return;
        }
        let open = true;
        const message: Message = {
          n: ++this.serial,
          from,
          url,
          request: { method: request.method, headers: request.headers, body: request.body },
          waiting: () => open && alive(),
          settle: (outcome) => {
            if (!open || !alive()) return;
            open = false;
            if ('answer' in outcome) resolve(asResponse(outcome.answer));
            else reject(outcome.error);
          },
        };
        request.signal.addEventListener('abort', () => {
          if (!open) return;
          open = false;
          if (alive()) reject(new DOMException('aborted', 'AbortError'));
        });
        this.toHub.push(message);
      });
  }

  get inFlight(): number {
    return this.toHub.length + this.toSender.length;
  }

  get canDeliver(): boolean {
    return this.toHub.length > 0;
  }

  get canAnswer(): boolean {
    return this.toSender.length > 0;
  }

  // One request, chosen by the generator, travels to the hub. Answers a line
  // for the step log.
  async deliver(): Promise<string> {
    const message = this.toHub.splice(Math.floor(this.rng.next() * this.toHub.length), 1)[0];
    const what = `${message.from} ${message.request.method} ${new URL(message.url).pathname}`;
    const w = this.weather;
    if (w.down) {
      this.counts.refused += 1;
      message.settle({ error: new TypeError('fetch failed: connection refused') });
      return `${what}: refused (hub down)`;
    }
    if (this.rng.next() < w.lossP) {
      this.counts.lost += 1;
      return `${what}: lost`;
    }
    const late = !message.waiting();
    if (late) this.counts.late += 1;
    let answer: HubAnswer;
    let note = '';
    if (w.gateway5xx) {
      answer = gatewayAnswer(this.rng);
    } else {
      answer = await this.hub.answer(message.url, message.request);
      if (this.rng.next() < w.duplicateP) {
        this.counts.duplicated += 1;
        const again = await this.hub.answer(message.url, message.request);
        if (this.rng.next() < 0.5) answer = again;
        note = ', delivered twice';
      }
    }
    this.counts.delivered += 1;
    if (late) return `${what}: ${answer.status} to nobody (sender gone)${note}`;
    if (this.rng.next() < w.answerLossP) {
      this.counts.answersLost += 1;
      return `${what}: ${answer.status}, answer lost${note}`;
    }
    message.answer = answer;
    this.toSender.push(message);
    return `${what}: ${answer.status}${note}`;
  }

  // One waiting answer, chosen by the generator, reaches its sender.
  answerOne(): string {
    const message = this.toSender.splice(Math.floor(this.rng.next() * this.toSender.length), 1)[0];
    const what = `${message.from} ${message.request.method} ${new URL(message.url).pathname}`;
    if (!message.waiting()) return `${what}: answer ${message.answer!.status} arrives after the sender left`;
    message.settle({ answer: message.answer! });
    return `${what}: answer ${message.answer!.status} arrives`;
  }
}
