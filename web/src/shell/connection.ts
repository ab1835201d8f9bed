// The hub connection as staff see it: always shape, colour and words together.
export type Connection = 'online' | 'no-internet' | 'no-hub';

export type MarkShape = 'disc' | 'half' | 'ring';

export interface ConnectionMark {
  shape: MarkShape;
  light: string;
  dark: string;
  // Glossary keys of the top-bar text and of the floor strip title (none when online).
  label: string;
  strip: string | null;
  details: readonly string[];
  tone: 'ok' | 'warning' | 'danger';
}

export const CONNECTION_MARKS: Record<Connection, ConnectionMark> = {
  online: {
    shape: 'disc',
    light: '#566f18',
    dark: '#91ab63',
    label: 'connOnline',
    strip: null,
    details: [],
    tone: 'ok',
  },
  'no-internet': {
    shape: 'half',
    light: '#a97800',
    dark: '#d9a441',
    label: 'connNoInternet',
    strip: 'connNoInternetStrip',
    details: ['connNoInternetWorks', 'connNoInternetNeeds'],
    tone: 'warning',
  },
  'no-hub': {
    shape: 'ring',
    light: '#b32149',
    dark: '#f17185',
    label: 'connNoHub',
    strip: 'connNoHubStrip',
    details: ['connNoHubWorks', 'connNoHubHidden'],
    tone: 'danger',
  },
};
