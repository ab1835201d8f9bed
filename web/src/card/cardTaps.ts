// One stream of card taps: the PC/SC reader's events and the numbers typed by
// a keyboard-emulating reader, each turned into a digest by the host and then
// delivered exactly like a tapped card.
import type { LogSink } from '../hub/logSink';
import type { CardTap } from './cardRouter';
import { startHidCapture } from './hidBurst';
import type { NfcPort } from './nfc';

export function cardTaps(
  nfc: Pick<NfcPort, 'onCard' | 'uidDigest'>,
  log: LogSink,
  target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window,
): (listener: (tap: CardTap) => void) => () => void {
  return (listener) => {
    const stopReader = nfc.onCard((event) => listener({ source: 'reader', event }));
    const stopKeys = startHidCapture(
      target,
      (id) =>
        void nfc.uidDigest(id).then((answer) => {
          if (answer.ok) {
            listener({ source: 'wedge', event: { kind: 'token', digest: answer.digest } });
            return;
          }
          log('warn', `hid: digest yoq (${answer.reason})`);
          // Without the host, cards are silently unavailable.
          if (answer.reason === 'unsupported') return;
          const message = answer.reason === 'no-key' ? 'no-key' : 'invalid';
          listener({ source: 'wedge', event: { kind: 'error', message } });
        }),
      log,
    );
    return () => {
      stopReader();
      stopKeys();
    };
  };
}
