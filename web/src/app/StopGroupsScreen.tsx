// Stop groups: a tile per group of dishes (the beef, the fish), put on the
// stop list for a chosen time or reopened, online only.
import { useEffect, useState } from 'preact/hooks';
import {
  STOP_PRESETS,
  type StopGroup,
  type StopGroupList,
  type StopPreset,
  groupStopped,
  labelOf,
  untilOf,
  willStopOf,
} from '../core/stopGroups';
import type { Texts } from '../i18n/texts';
import { STOP_GROUP_ERROR_TEXT, type StopGroupError, type StopGroupsPort, noteOf } from '../orders/stopGroups';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

const PRESET_KEY: Record<StopPreset, string> = {
  today: 'sgPresetToday',
  hours2: 'sgPreset2h',
  manual: 'sgPresetManual',
};

export interface StopGroupsScreenProps {
  texts: Texts;
  layers: BackLayers;
  employeeId: string;
  port: StopGroupsPort;
}

export function StopGroupsScreen({ texts, layers, employeeId, port }: StopGroupsScreenProps) {
  const [list, setList] = useState<StopGroupList | null>(null);
  const [loadError, setLoadError] = useState<StopGroupError | null>(null);
  const [failure, setFailure] = useState<StopGroupError | null>(null);
  const [stillStopped, setStillStopped] = useState(0);
  const [busy, setBusy] = useState(false);
  const [stopping, setStopping] = useState<StopGroup | null>(null);
  const [drawnAt, setDrawnAt] = useState(Date.now);

  const load = async () => {
    const outcome = await port.list(employeeId);
    setDrawnAt(Date.now());
    if (outcome.ok) {
      setList(outcome.value);
      setLoadError(null);
    } else setLoadError(outcome.error);
  };
  useEffect(() => {
    void load();
  }, [employeeId]);

  const resume = async (group: StopGroup) => {
    setBusy(true);
    setFailure(null);
    const outcome = await port.resume(employeeId, group.id);
    if (outcome.ok) {
      setStillStopped(outcome.value);
      await load();
    } else setFailure(outcome.error);
    setBusy(false);
  };

  if (loadError) {
    return (
      <section class="stop-groups" data-testid="stop-groups">
        <div class="stop-groups-error" role="alert">
          <h2>{texts.t('sgGroups')}</h2>
          <p>{texts.t(STOP_GROUP_ERROR_TEXT[loadError])}</p>
          <button type="button" onClick={() => void load()}>
            {texts.t('retry')}
          </button>
        </div>
      </section>
    );
  }
  if (!list) return <p class="stop-groups-loading">{texts.t('loading')}</p>;
  return (
    <section class="stop-groups" data-testid="stop-groups">
      {failure && (
        <p class="shell-banner tone-danger" role="alert">
          {texts.t(STOP_GROUP_ERROR_TEXT[failure])}
        </p>
      )}
      {stillStopped > 0 && (
        <p class="shell-banner tone-warning" role="status" data-testid="still-stopped">
          {texts.t('sgStillStopped', { n: stillStopped })}
          <button type="button" onClick={() => setStillStopped(0)}>
            {texts.t('gotIt')}
          </button>
        </p>
      )}
      {list.groups.length === 0 ? (
        <p class="stop-groups-empty">{texts.t('sgEmpty')}</p>
      ) : (
        <ul class="stop-group-tiles">
          {list.groups.map((group) => {
            const stopped = groupStopped(group, drawnAt);
            return (
              <li key={group.id} class="stop-group" data-stopped={stopped} data-testid="stop-group">
                <h3>{labelOf(group.name, texts.locale)}</h3>
                <span class="stop-group-count">{texts.t('sgItems', { n: group.item_count })}</span>
                <span class="stop-group-badge">{texts.t(stopped ? 'sgStopped' : 'sgActive')}</span>
                {stopped && group.stopped_reason && <p class="stop-group-reason">{group.stopped_reason}</p>}
                {stopped ? (
                  <button type="button" class="primary" disabled={busy} onClick={() => void resume(group)}>
                    {texts.t('sgOpen')}
                  </button>
                ) : (
                  <button type="button" disabled={busy} onClick={() => setStopping(group)}>
                    {texts.t('sgConfirmStop')}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {stopping && (
        <StopDialog
          texts={texts}
          layers={layers}
          group={stopping}
          now={drawnAt}
          dayEnd={list.business_day_end}
          onStop={async (change) => {
            setFailure(null);
            const outcome = await port.stop(employeeId, stopping.id, change);
            if (!outcome.ok) {
              setFailure(outcome.error);
              return false;
            }
            setStopping(null);
            await load();
            return true;
          }}
          onClose={() => setStopping(null)}
        />
      )}
    </section>
  );
}

function StopDialog({
  texts,
  layers,
  group,
  now,
  dayEnd,
  onStop,
  onClose,
}: {
  texts: Texts;
  layers: BackLayers;
  group: StopGroup;
  now: number;
  dayEnd: string | undefined;
  onStop: (change: { until: string | null; note?: string }) => Promise<boolean>;
  onClose: () => void;
}) {
  // "Until the end of the day" needs the end the hub told; without it that
  // choice is not offered rather than silently meaning "until reopened".
  const dayKnown = untilOf('today', now, dayEnd).known;
  const [preset, setPreset] = useState<StopPreset>(dayKnown ? 'today' : 'hours2');
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const names = willStopOf(group, texts.locale);
  const title = `${texts.t('sgConfirmStop')}: ${labelOf(group.name, texts.locale)}`;
  return (
    <OrderSheet layers={layers} title={title} onClose={onClose} class="stop-dialog">
      <p>{texts.t('sgPickUntil')}</p>
      <div class="stop-presets" role="group">
        {STOP_PRESETS.map((p) => (
          <button
            type="button"
            key={p}
            aria-pressed={preset === p}
            disabled={p === 'today' && !dayKnown}
            onClick={() => setPreset(p)}
          >
            {texts.t(PRESET_KEY[p])}
          </button>
        ))}
      </div>
      {!dayKnown && <small class="stop-day-unknown">{texts.t('sgDayEndUnknown')}</small>}
      <label class="stop-note">
        {texts.t('sgNote')}
        <input type="text" value={note} onInput={(e) => setNote(e.currentTarget.value)} />
      </label>
      <p class="stop-will">
        {texts.t('sgWillStop', { n: names.length })}
        {names.length > 0 && `: ${names.join(', ')}`}
      </p>
      <button
        type="button"
        class="primary"
        disabled={busy}
        onClick={async () => {
          setBusy(true);
          const { until } = untilOf(preset, now, dayEnd);
          const trimmed = noteOf(note);
          const done = await onStop({ until, ...(trimmed ? { note: trimmed } : {}) });
          if (!done) setBusy(false);
        }}
      >
        {texts.t('sgConfirmStop')}
      </button>
    </OrderSheet>
  );
}
