// The banners about printing for the person signed in: the prompt to print
// undelivered jobs here, then the print bridge and the kitchen printer relay.
import type { Texts } from '../i18n/texts';
import type { LinkedBridge } from '../print/linkedBridge';
import type { BackLayers } from '../shell/backLayers';
import { RelayBanner } from './RelayBanner';
import { StuckJobsBanner } from './StuckJobsBanner';

export interface PrintPromptBannersProps {
  texts: Texts;
  layers: BackLayers;
  printing: Pick<LinkedBridge, 'prompt' | 'portFor'>;
  employeeId: string;
}

export function PrintPromptBanners({ texts, layers, printing, employeeId }: PrintPromptBannersProps) {
  return (
    <>
      {printing.portFor && (
        <StuckJobsBanner texts={texts} layers={layers} notices={printing.prompt} port={printing.portFor(employeeId)} />
      )}
      <RelayBanner texts={texts} notices={printing.prompt} />
    </>
  );
}
