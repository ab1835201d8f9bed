import { describe, expect, it } from 'vitest';
import { overriding, withDirt } from '../src/floor/tableDirt';
import { routeRealtime } from '../src/hub/realtimeRoutes';
import type { TableRow } from '../src/store/store';

describe('realtime facts', () => {
  it.each([
    [
      'a table marked dirty',
      { type: 'table.dirty_changed', seq: null, payload: { table_id: 't3', dirty_since: '2026-12-14T10:00:00Z' } },
      { kind: 'tableDirty', tableId: 't3', dirtySince: '2026-12-14T10:00:00Z' },
    ],
    [
      'a table cleaned',
      { type: 'table.dirty_changed', seq: null, payload: { table_id: 't3', dirty_since: null } },
      { kind: 'tableDirty', tableId: 't3', dirtySince: null },
    ],
    [
      'a dirty time that is not text counts as clean',
      { type: 'table.dirty_changed', seq: null, payload: { table_id: 't3', dirty_since: 17 } },
      { kind: 'tableDirty', tableId: 't3', dirtySince: null },
    ],
    ['no table id', { type: 'table.dirty_changed', seq: null, payload: { dirty_since: null } }, null],
    ['no payload', { type: 'table.dirty_changed', seq: null, payload: null }, null],
    ['an event of the log', { type: 'table.dirty_changed', seq: 12, payload: { table_id: 't3' } }, null],
    ['a new notification', { type: 'inbox.created', seq: null, payload: { id: 'n1' } }, { kind: 'inbox' }],
    ['only a signal', { type: 'order.created', seq: null, payload: { table_id: 't3' } }, null],
    [
      'a phone approval decided',
      { type: 'authz_request.updated', seq: null, payload: { id: 'r1' } },
      { kind: 'authzRequest' },
    ],
    [
      'a ticket ready',
      {
        type: 'kds.lines_ready',
        seq: null,
        payload: { ticket_id: 'k1', order_id: 'o1', table: '5', names: ['Plov', 7], server_ids: ['w1'] },
      },
      {
        kind: 'linesReady',
        ticketId: 'k1',
        orderId: 'o1',
        orderNumber: null,
        table: '5',
        stationName: null,
        names: ['Plov'],
        serverIds: ['w1'],
      },
    ],
    [
      'a ready ticket without dishes',
      { type: 'kds.lines_ready', seq: null, payload: { ticket_id: 'k1', order_id: 'o1', names: [] } },
      null,
    ],
    [
      'a ready ticket without its order',
      { type: 'kds.lines_ready', seq: null, payload: { ticket_id: 'k1', names: ['Plov'] } },
      null,
    ],
  ])('%s', (_, message, fact) => {
    expect(routeRealtime(message)).toEqual(fact);
  });
});

describe('dirty tables', () => {
  const tables: TableRow[] = [
    { id: 't1', label: '1', areaId: 'a', joinable: true, dirtySince: '2026-12-14T09:00:00Z' },
    { id: 't2', label: '2', areaId: 'a', joinable: true },
  ];

  it('the latest word on a table wins over the hall’s rows', () => {
    let dirt = overriding(new Map(), 't1', null);
    dirt = overriding(dirt, 't2', '2026-12-14T10:00:00Z');
    expect(withDirt(tables, dirt).map((t) => t.dirtySince)).toEqual([null, '2026-12-14T10:00:00Z']);
    dirt = overriding(dirt, 't1', '2026-12-14T11:00:00Z');
    expect(withDirt(tables, dirt)[0].dirtySince).toBe('2026-12-14T11:00:00Z');
  });

  it('leaves the hall as it is without overrides', () => {
    expect(withDirt(tables, new Map())).toBe(tables);
  });
});
