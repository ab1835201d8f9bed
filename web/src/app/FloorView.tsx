// The hall as a simple list of tables per area, until the full floor screen
// arrives: area tabs, then one tile per table with its state.
import type { TableView } from '../core/floor';
import type { Texts } from '../i18n/texts';
import type { AreaRow, TableRow } from '../store/store';

export interface FloorViewProps {
  texts: Texts;
  areas: readonly AreaRow[];
  tables: readonly TableRow[];
  areaId: string | null;
  states: Readonly<Record<string, TableView>>;
  onArea: (id: string) => void;
}

export function AreaTabs({ texts, areas, areaId, onArea }: Pick<FloorViewProps, 'texts' | 'areas' | 'areaId' | 'onArea'>) {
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

export function FloorView({ texts, tables, areaId, states }: FloorViewProps) {
  return (
    <ul class="tables" data-testid="tables">
      {tables
        .filter((tb) => tb.areaId === areaId)
        .map((tb) => {
          const state = states[tb.id]?.state ?? 'free';
          const busy = state !== 'free';
          return (
            <li key={tb.id} class={`table ${state}`} data-state={state}>
              <span class="table-label">{tb.label}</span>
              <span class="table-state">
                {texts.t(busy ? 'occupied' : 'free')}
                {tb.seats ? ` · ${texts.t('seatCount', { n: tb.seats })}` : ''}
              </span>
            </li>
          );
        })}
    </ul>
  );
}
