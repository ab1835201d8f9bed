// The connection state by shape, colour and words together.
import { CONNECTION_MARKS, type Connection } from '../shell/connection';
import type { Texts } from '../i18n/texts';

export function ConnectionMark({ connection, texts }: { connection: Connection; texts: Texts }) {
  const mark = CONNECTION_MARKS[connection];
  return (
    <span class="conn" data-connection={connection}>
      <span
        class={`conn-mark conn-${mark.shape}`}
        style={{ '--conn-light': mark.light, '--conn-dark': mark.dark }}
        aria-hidden="true"
      />
      <span class="conn-text">{texts.t(mark.label)}</span>
    </span>
  );
}

// The floor's one-line strip when the hub is not answering; informs, blocks nothing.
export function ConnectionStrip({ connection, texts }: { connection: Connection; texts: Texts }) {
  const mark = CONNECTION_MARKS[connection];
  if (!mark.strip) return null;
  return (
    <details class={`conn-strip tone-${mark.tone}`} data-testid="connection-strip">
      <summary>
        <span class="conn-strip-title">{texts.t(mark.strip)}</span>
        <span class="conn-strip-toggle">{texts.t('details')}</span>
      </summary>
      {mark.details.map((key) => (
        <p key={key}>{texts.t(key)}</p>
      ))}
    </details>
  );
}
