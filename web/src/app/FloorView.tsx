// The hall of one area at a time: the room plan (the default on tablets) or
// the list of tiles (the default on phones, and the only view of an area whose
// tables have no places), the legend, and the notices over them. It draws and
// forwards taps and long presses; what they do is the shell's.
import { useMemo, useState } from 'preact/hooks';
import { type PlanTurn, type TableView, compareTableNumber, readPlanTurn, writePlanTurn } from '../core/floor';
import { type HallLandmark, floorPlan } from '../floor/plan';
import type { Texts } from '../i18n/texts';
import type { Connection } from '../shell/connection';
import { tileLines } from '../shell/floorTiles';
import type { FormFactor } from '../shell/formFactor';
import type { AreaRow, TableRow } from '../store/store';
import { PlanIcon } from './FloorIcons';
import { FloorPlanMap } from './FloorPlanMap';
import { type Press, usePress } from './usePress';
import './floor.css';

export interface FloorViewProps {
  texts: Texts;
  areas: readonly AreaRow[];
  tables: readonly TableRow[];
  areaId: string | null;
  states: Readonly<Record<string, TableView>>;
  nameOf: (employeeId: string) => string;
  onArea: (id: string) => void;
  // A tap (click, Enter or Space) on a table.
  onTableTap?: (tableId: string) => void;
  // A long press: 500 ms with a finger, the right mouse button or the menu key.
  onTableLongPress?: (tableId: string) => void;
  // Tablets open on the plan, phones (and a floor not told which) on the list.
  form?: FormFactor;
  // The hub connection; without the hub only this terminal's orders are known.
  connection?: Connection | null;
  // The hall's landmarks (entrance, bar, …) drawn on the plan.
  landmarks?: readonly HallLandmark[];
  // Pick mode: its prompt or refusal with Cancel, and the tables to mark.
  pick?: { text: string; refused: boolean; candidates: ReadonlySet<string>; onCancel: () => void };
}

export function AreaTabs({
  texts,
  areas,
  areaId,
  onArea,
}: Pick<FloorViewProps, 'texts' | 'areas' | 'areaId' | 'onArea'>) {
  return (
    <nav class="area-tabs">
      {areas.map((a) => (
        <button type="button" key={a.id} aria-pressed={a.id === areaId} onClick={() => onArea(a.id)}>
          {texts.name(a.name)}
        </button>
      ))}
    </nav>
  );
}

type Shown = 'plan' | 'list';

const LEGEND: readonly [string, string][] = [
  ['free', 'free'],
  ['occupied', 'occupied'],
  ['reserved', 'reservation'],
  ['paying', 'awaitingPayment'],
  ['dirty', 'needsCleaning'],
];

export function FloorView(props: FloorViewProps) {
  const { texts, areas, tables, areaId, states, nameOf, form, pick } = props;
  const press = usePress({ tap: props.onTableTap, longPress: props.onTableLongPress });
  const [shown, setShown] = useState<Shown>(form === 'tablet' ? 'plan' : 'list');
  // The plan's turn per area, read once per area from the device's storage.
  const [turns, setTurns] = useState<Record<string, PlanTurn>>({});
  const area = areas.find((a) => a.id === areaId);
  const plan = useMemo(
    () => (area ? floorPlan(area, texts.name(area.name), tables, props.landmarks) : null),
    [area, tables, props.landmarks, texts],
  );
  const turn = area ? (turns[area.id] ?? readPlanTurn(area.id)) : '0';
  const turnTo = (next: PlanTurn) => {
    if (!area) return;
    writePlanTurn(area.id, next);
    setTurns({ ...turns, [area.id]: next });
  };
  const onPlan = plan !== null && shown === 'plan';

  return (
    <section class="floor" data-view={onPlan ? 'plan' : 'list'}>
      <div class="floor-bar">
        <ul class="floor-legend" aria-label={texts.t('legend')}>
          {LEGEND.map(([state, key]) => (
            <li key={state} data-state={state}>
              <span class="floor-legend-swatch" aria-hidden="true" />
              {texts.t(key)}
            </li>
          ))}
        </ul>
        {plan && (
          <div class="floor-switch" role="group">
            <button type="button" aria-pressed={onPlan} onClick={() => setShown('plan')}>
              <PlanIcon name="plan" />
              {texts.t('showPlan')}
            </button>
            <button type="button" aria-pressed={!onPlan} onClick={() => setShown('list')}>
              <PlanIcon name="list" />
              {texts.t('showList')}
            </button>
          </div>
        )}
      </div>
      {props.connection === 'no-hub' && (
        <p class="floor-notice" data-testid="only-this-terminal">
          {texts.t('onlyThisTerminal')}
        </p>
      )}
      {pick && (
        <div class="floor-pick" role="status" data-testid="pick-notice" data-refused={pick.refused || undefined}>
          <span>{pick.text}</span>
          <button type="button" onClick={pick.onCancel}>
            {texts.t('cancel')}
          </button>
        </div>
      )}
      {onPlan ? (
        <FloorPlanMap
          texts={texts}
          plan={plan}
          turn={turn}
          onTurn={turnTo}
          states={states}
          nameOf={nameOf}
          press={press}
          candidates={pick?.candidates}
        />
      ) : (
        <TableList {...props} press={press} />
      )}
    </section>
  );
}

// The tiles in natural order; a joined order shows once, on its first table,
// labelled with all of them ("42 + 43").
function TableList({ texts, tables, areaId, states, nameOf, pick, press }: FloorViewProps & { press: Press }) {
  const shown = tables
    .filter((tb) => tb.areaId === areaId && states[tb.id] && !states[tb.id].secondary)
    .sort((a, b) => compareTableNumber(a.label, b.label));
  return (
    <ul class="tables" data-testid="tables">
      {shown.map((tb) => {
        const view = states[tb.id];
        const damaged = view.damaged !== undefined;
        return (
          <li key={tb.id}>
            <button
              type="button"
              class={`table ${view.state}${damaged ? ' damaged' : ''}`}
              data-state={view.state}
              data-damaged={damaged || undefined}
              data-joined={view.group.length > 1 || undefined}
              data-candidate={pick?.candidates.has(tb.id) || undefined}
              {...press.on(tb.id)}
            >
              <span class="table-label">{view.group.join(' + ')}</span>
              {tileLines(view, texts, nameOf).map((line, i) => (
                <span key={i} class="table-line">
                  {line}
                </span>
              ))}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
