import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { io } from 'socket.io-client';
import { linkedHub, newOrder } from '../testkit/hub.mjs';

// A client as the terminal makes it: WebSocket only, the device token in the handshake.
function connect(url, token, path = '/ws') {
  return io(url, {
    path,
    transports: ['websocket'],
    auth: { device_token: token },
    reconnection: false,
    forceNew: true,
  });
}

const once = (socket, name) => new Promise((resolve) => socket.once(name, resolve));
const subscribe = (socket, channels) => new Promise((resolve) => socket.emit('subscribe', { channels }, resolve));

describe('realtime channel', () => {
  let t;
  let device;
  let session;
  const sockets = [];
  const open = (...args) => {
    const s = connect(...args);
    sockets.push(s);
    return s;
  };
  before(async () => ({ t, device, session } = await linkedHub()));
  after(async () => {
    for (const s of sockets) s.close();
    await t.close();
  });

  const channels = () => [`location:${device.location_id}`, `device:${device.device_id}`];

  it('subscribes to its own channels and gets a signal per stored event', async () => {
    const socket = open(t.url, device.device_token);
    await once(socket, 'connect');
    const foreign = 'location:someone-else';
    assert.deepEqual(await subscribe(socket, [...channels(), foreign]), {
      rejected: [{ channel: foreign, code: 'FORBIDDEN' }],
    });
    const got = [];
    const two = new Promise((resolve) => socket.on('event', (m) => got.push(m) === 2 && resolve(undefined)));
    const order = newOrder();
    await t.push(device, session, order.events);
    await two;
    assert.deepEqual(
      got.map((m) => [m.type, m.seq]),
      [
        ['order.created', 1],
        ['order.line_added', 2],
      ],
    );
    assert.deepEqual(got[0].payload, {
      aggregate_id: order.orderId,
      order_id: order.orderId,
      device_id: device.device_id,
    });
  });

  it('acknowledges a subscription with nothing rejected', async () => {
    const socket = open(t.url, device.device_token);
    await once(socket, 'connect');
    assert.deepEqual(await subscribe(socket, channels()), {});
  });

  it('serves a page that reaches the hub under /api', async () => {
    const socket = open(`${t.url}/api`, device.device_token, '/api/ws');
    await once(socket, 'connect');
    await subscribe(socket, channels());
    const message = once(socket, 'event');
    await t.admin('POST', '/realtime', {
      channel: `device:${device.device_id}`,
      type: 'device.updated',
      payload: { training_enabled_at: null },
    });
    assert.deepEqual(await message, { type: 'device.updated', seq: null, payload: { training_enabled_at: null } });
  });

  it('refuses a connection without a valid device token', async () => {
    for (const token of [undefined, 'wrong']) {
      const socket = open(t.url, token);
      const error = await once(socket, 'connect_error');
      assert.equal(error.data.code, 'UNAUTHENTICATED');
    }
  });

  it('closes the connections of a revoked device and refuses it again', async () => {
    const other = await t.enroll();
    const socket = open(t.url, other.device_token);
    await once(socket, 'connect');
    await subscribe(socket, [`device:${other.device_id}`]);
    const revoked = once(socket, 'event');
    const gone = once(socket, 'disconnect');
    await t.admin('POST', '/fault', { fault: 'revoke', device_id: other.device_id });
    assert.equal((await revoked).type, 'device.revoked');
    await gone;
    const again = open(t.url, other.device_token);
    assert.equal((await once(again, 'connect_error')).data.code, 'DEVICE_REVOKED');
  });

  it('drops every connection while offline and accepts again after clear', async () => {
    const socket = open(t.url, device.device_token);
    await once(socket, 'connect');
    const gone = once(socket, 'disconnect');
    await t.admin('POST', '/fault', { fault: 'offline' });
    await gone;
    assert.equal((await once(open(t.url, device.device_token), 'connect_error')).data.code, 'EDGE_OFFLINE');
    await t.admin('POST', '/fault', { fault: 'clear' });
    await once(open(t.url, device.device_token), 'connect');
  });
});
