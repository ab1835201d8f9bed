// The "More" dialog: the entries this person may use (each only where its port
// exists), then the device's look: language, theme, screen size.
import { useEffect } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import type { MoreEntry } from '../shell/moreEntries';
import { SCREEN_SCALES, type Locale, type Preferences, type Theme } from '../shell/preferences';
import { ENTRY_ICONS } from './entryIcons';

const LANGUAGES: readonly [Locale, string][] = [
  ['uz', 'langUz'],
  ['ru', 'langRu'],
  ['en', 'langEn'],
];
const THEMES: readonly [Theme, string][] = [
  ['auto', 'themeAuto'],
  ['light', 'themeLight'],
  ['dark', 'themeDark'],
];

export interface MoreDialogProps {
  texts: Texts;
  prefs: Preferences;
  layers: BackLayers;
  entries: readonly MoreEntry[];
  onEntry: (entry: MoreEntry) => void;
  onPrefs: (change: Partial<Preferences>) => void;
  onClose: () => void;
}

export function MoreDialog({ texts, prefs, layers, entries, onEntry, onPrefs, onClose }: MoreDialogProps) {
  // One back layer while open: the system back closes the dialog.
  useEffect(() => {
    const layer = { close: () => (onClose(), true) };
    layers.open(layer);
    return () => layers.closed(layer);
  }, []);

  const choice = <T,>(current: T, value: T, label: string, pick: () => void) => (
    <button type="button" key={String(value)} aria-pressed={current === value} onClick={pick}>
      {label}
    </button>
  );

  return (
    <div class="dialog-backdrop" onClick={onClose}>
      <div class="dialog" role="dialog" aria-label={texts.t('more')} onClick={(e) => e.stopPropagation()}>
        <ul class="more-entries">
          {entries.map((e) => {
            const Icon = ENTRY_ICONS[e.key];
            return (
              <li key={e.key}>
                <button type="button" disabled={e.disabledReason !== undefined} onClick={() => onEntry(e)}>
                  {Icon ? <Icon aria-hidden="true" /> : <span class="icon" />}
                  <span>
                    {texts.t(e.key)}
                    {e.count !== undefined ? ` (${e.count})` : ''}
                  </span>
                </button>
                {e.disabledReason && <small class="entry-reason">{texts.t(e.disabledReason)}</small>}
              </li>
            );
          })}
        </ul>
        <section>
          <h2>{texts.t('language')}</h2>
          <div class="choices" data-testid="language-choices">
            {LANGUAGES.map(([l, key]) => choice(prefs.locale, l, texts.t(key), () => onPrefs({ locale: l })))}
          </div>
        </section>
        <section>
          <h2>{texts.t('theme')}</h2>
          <div class="choices">
            {THEMES.map(([th, key]) => choice(prefs.theme, th, texts.t(key), () => onPrefs({ theme: th })))}
          </div>
        </section>
        <section>
          <h2>{texts.t('screenSize')}</h2>
          <div class="choices">
            {SCREEN_SCALES.map((s) => choice(prefs.screenScale, s, `${s}\u00A0%`, () => onPrefs({ screenScale: s })))}
          </div>
        </section>
        <button type="button" class="dialog-close" onClick={onClose}>
          {texts.t('close')}
        </button>
      </div>
    </div>
  );
}
