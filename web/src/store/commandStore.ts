// The store inside kavrol-pos: each operation is exactly one host command.
import type { PosEvent, QueuedEvent } from '../events/envelope';
import type { HostBridge } from '../host/bridge';
import { COMMANDS } from '../host/commands';
import type { AreaRow, FloorRows, MenuSnapshot, MetaKey, Store, TableRow } from './store';

export function commandStore(bridge: HostBridge): Store {
  return {
    open: () => bridge.invoke<void>(COMMANDS.dbOpen),
    saveMenu: (menu: MenuSnapshot) => bridge.invoke<void>(COMMANDS.dbSaveMenu, { menu }),
    loadMenu: () => bridge.invoke<MenuSnapshot>(COMMANDS.dbLoadMenu),
    saveFloor: (areas: AreaRow[], tables: TableRow[]) => bridge.invoke<void>(COMMANDS.dbSaveFloor, { areas, tables }),
    loadFloor: () => bridge.invoke<FloorRows>(COMMANDS.dbLoadFloor),
    enqueue: (events: readonly PosEvent[]) => bridge.invoke<void>(COMMANDS.dbEnqueueEvents, { events }),
    peekQueue: (limit: number) => bridge.invoke<QueuedEvent[]>(COMMANDS.dbPeekQueue, { limit }),
    peekQueueJson: (limit: number) => bridge.invokeJson(COMMANDS.dbPeekQueue, { limit }),
    ackQueue: (ids: readonly string[]) => bridge.invoke<void>(COMMANDS.dbAckQueue, { ids }),
    queueSize: () => bridge.invoke<number>(COMMANDS.dbQueueSize),
    clear: () => bridge.invoke<void>(COMMANDS.dbClear),
    getMeta: (key: MetaKey) => bridge.invoke<string | null>(COMMANDS.dbGetMeta, { key }),
    setMeta: (key: MetaKey, value: string | null) => bridge.invoke<void>(COMMANDS.dbSetMeta, { key, value }),
  };
}
