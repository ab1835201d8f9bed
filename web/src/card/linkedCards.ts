// Cards on a linked device: the host's card service, the device's staff and
// hub session, and the card keys from the hub handed to the host whenever
// they change (a failure is ignored: the reader then reports "no-key").
import type { LinkedDevice } from '../device/linked';
import type { LogSink } from '../hub/logSink';
import { cardTaps } from './cardTaps';
import { signInByCard } from './cardSignIn';
import { pageCardTaps } from './cardTap';
import type { NfcPort } from './nfc';
import type { ShellCards } from './useCardReader';

export function linkedCards(device: LinkedDevice, nfc: NfcPort, log: LogSink): ShellCards {
  return {
    prompts: pageCardTaps,
    status: () => nfc.status(),
    onReader: (listener) => nfc.onReader(listener),
    onTap: cardTaps(nfc, log),
    lookup: (digest) => device.verifier.checkCard(digest)?.id ?? null,
    stale: () => device.verifier.lastStale,
    signIn: (digest) =>
      signInByCard(
        {
          checkCard: (d) => device.verifier.checkCard(d),
          checkCardOnline: (d) => device.sessions.checkCardOnline(d),
          log,
        },
        digest,
      ),
    openSession: (digest) => device.sessions.loginCard(digest),
  };
}

// Hands the device's card keys to the host now and after every change of the
// card settings; answers the unsubscribe of the link.
export function keepCardKeys(device: LinkedDevice, nfc: NfcPort): () => void {
  let given = '';
  const give = () => {
    // Devices linked long ago know the keys only from their enrollment.
    const { creds } = device.state;
    const keys = device.state.cardSettings?.keys ?? { cardKey: creds.cardKey, pwdKey: creds.pwdKey };
    if (!keys.cardKey || !keys.pwdKey) return;
    const pair = `${keys.cardKey}\n${keys.pwdKey}`;
    if (pair === given) return;
    given = pair;
    nfc.configure(keys.cardKey, keys.pwdKey).catch(() => {});
  };
  give();
  return device.link.subscribe((message) => {
    if (message.kind === 'nfc' || message.kind === 'snapshot') give();
  });
}
