// The top bar: Back and title on the left; on the right the connection, the
// clock and the signed-in person, and on the floor "More" and sign out / lock.
import type { ComponentChildren } from 'preact';
import { ChevronLeft, type LucideIcon } from 'lucide-preact';
import type { Texts } from '../i18n/texts';
import type { Connection } from '../shell/connection';
import { ConnectionMark } from './ConnectionMark';
import { initials } from './initials';

export interface TopBarProps {
  texts: Texts;
  title: ComponentChildren;
  onBack?: () => void;
  // Null on the development terminal: no hub, its own mark.
  connection: Connection | null;
  clock: string;
  personName: string;
  floorActions?: ComponentChildren;
  // The notifications bell, before the connection mark; absent without a hub.
  bell?: ComponentChildren;
}

export function TopBar({ texts, title, onBack, connection, clock, personName, floorActions, bell }: TopBarProps) {
  return (
    <header class="topbar">
      <div class="topbar-left">
        {onBack && (
          <button type="button" class="back quiet" onClick={onBack}>
            <ChevronLeft aria-hidden="true" />
            {texts.t('back')}
          </button>
        )}
        <div class="title">{title}</div>
      </div>
      <div class="topbar-right">
        {bell}
        {connection ? (
          <ConnectionMark connection={connection} texts={texts} />
        ) : (
          <span class="conn conn-dev" data-connection="development">
            {texts.t('devTerminal')}
          </span>
        )}
        <span class="clock" data-testid="clock">
          {clock}
        </span>
        <span class="person">
          <span class="avatar" aria-hidden="true">
            {initials(personName)}
          </span>
          <span class="person-name">{personName}</span>
        </span>
        {floorActions}
      </div>
    </header>
  );
}

// A top-bar button: an icon and its label, never an icon alone.
export function TopBarAction({ icon: Icon, label, onClick }: { icon: LucideIcon; label: string; onClick: () => void }) {
  return (
    <button type="button" class="topbar-action" onClick={onClick}>
      <Icon aria-hidden="true" />
      {label}
    </button>
  );
}
