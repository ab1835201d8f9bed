// The hall as a simple list of tables per area, until the full floor screen
// arrives: area tabs, then one tile per table with its state and details.
import type { TableView } from '../core/floor';
import type { Texts } from '../i18n/texts';
import { tileLines } from '../shell/floorTiles';
import type { AreaRow, TableRow } from '../store/store';
import { usePress } from './FloorPress';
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

export function FloorView({ texts, tables, areaId, states, nameOf, onTableTap, onTableLongPress }: FloorViewProps) {
  const press = usePress({ tap: onTableTap, longPress: onTableLongPress });
  return (
    <ul class="tables" data-testid="tables">
      {tables
        .filter((tb) => tb.areaId === areaId)
        .map((tb) => {
          const view = states[tb.id];
          const damaged = view.damaged !== undefined;
          return (
            <li key={tb.id}>
              <button
                type="button"
                class={`table ${view.state}${damaged ? ' damaged' : ''}`}
                data-state={view.state}
                data-damaged={damaged || undefined}
                {...press(tb.id)}
              >
                <span class="table-label">{tb.label}</span>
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
