// The kitchen printer's delivery as danger banners: this device's own print
// bridge cut off from the hub, the relay without its bridge, or kitchen
// tickets that failed. Each tells the person to go to the kitchen.
import type { Texts } from '../i18n/texts';
import type { StuckPrompt } from '../print/stuckPrompt';
import { useStuckPrompt } from './StuckJobsBanner';

const RELAY_KEYS = { bridge: 'relayBridgeDown', failed: 'relayJobsFailed' } as const;

export function RelayBanner({ texts, notices }: { texts: Texts; notices: StuckPrompt }) {
  const { relay, bridgeUnreachable } = useStuckPrompt(notices);
  const banner = (title: string, id: string) => (
    <p class="shell-banner tone-danger" role="alert" data-testid={id}>
      <span aria-hidden="true">! </span>
      {texts.t(title)} {texts.t('relayTellByHand')}
    </p>
  );
  return (
    <>
      {bridgeUnreachable && banner('bridgeUnreachable', 'bridge-unreachable')}
      {relay && banner(RELAY_KEYS[relay], `relay-${relay}`)}
    </>
  );
}
