// The realtime channel: Socket.IO at /ws (and /api/ws for pages that reach the
// hub under /api), device-token authentication, channel subscriptions, and
// `event` messages that are signals only.
import { Server } from 'socket.io';
import { deviceOf } from './auth.mjs';

export const REALTIME_PATHS = ['/ws', '/api/ws'];
const NAMESPACES = ['/', '/api'];

export class Realtime {
  /**
   * @param {import('node:http').Server[]} httpServers the hub's servers (http, and https when it has one)
   * @param {{state: any, faults: import('./faults.mjs').Faults}} hub
   */
  constructor(httpServers, hub) {
    this.hub = hub;
    this.servers = httpServers.flatMap((server) => REALTIME_PATHS.map((path) => this.attach(server, path)));
  }

  attach(server, path) {
    const io = new Server(server, {
      path,
      transports: ['websocket', 'polling'],
      serveClient: false,
      cors: { origin: '*' },
    });
    // Namespace "/" or "/api": a client given "/api" as its address asks for that namespace.
    for (const nsp of NAMESPACES.map((name) => io.of(name))) {
      nsp.use((socket, next) => this.authenticate(socket, next));
      nsp.on('connection', (socket) => this.connected(socket));
    }
    return io;
  }

  authenticate(socket, next) {
    if (this.hub.faults.offline)
      return next(Object.assign(new Error('EDGE_OFFLINE'), { data: { code: 'EDGE_OFFLINE' } }));
    try {
      const device = deviceOf(this.hub.state, socket.handshake.auth?.device_token);
      socket.data.deviceId = device.id;
      next();
    } catch (error) {
      next(
        Object.assign(new Error(error.code ?? 'UNAUTHENTICATED'), { data: { code: error.code ?? 'UNAUTHENTICATED' } }),
      );
    }
  }

  connected(socket) {
    socket.on('subscribe', (body, ack) => {
      const device = this.hub.state.devices.find((d) => d.id === socket.data.deviceId);
      const allowed = new Set(
        device && !device.revokedAt ? [`location:${this.hub.state.location.id}`, `device:${device.id}`] : [],
      );
      const channels = Array.isArray(body?.channels) ? body.channels : [];
      const rejected = [];
      for (const channel of channels) {
        if (typeof channel === 'string' && allowed.has(channel)) socket.join(channel);
        else rejected.push({ channel: String(channel), code: 'FORBIDDEN' });
      }
      if (typeof ack === 'function') ack(rejected.length ? { rejected } : {});
    });
  }

  /** Sends one `event` message {type, seq, payload} to a channel. */
  send(channel, type, seq, payload) {
    for (const io of this.servers)
      for (const name of NAMESPACES) io.of(name).to(channel).emit('event', { type, seq, payload });
  }

  /** Signals stored events to the location: type and sequence, never the data itself. */
  eventsStored(records) {
    const channel = `location:${this.hub.state.location.id}`;
    for (const r of records)
      this.send(channel, r.type, r.seq, { aggregate_id: r.aggregate_id, order_id: r.order_id, device_id: r.device_id });
  }

  /** Ends the connections of a device (revoked), or every connection (offline). */
  disconnect(deviceId = null) {
    for (const io of this.servers) {
      for (const name of NAMESPACES) {
        for (const socket of io.of(name).sockets.values())
          if (!deviceId || socket.data.deviceId === deviceId) socket.disconnect(true);
      }
    }
  }

  close() {
    return Promise.all(this.servers.map((io) => new Promise((resolve) => io.close(() => resolve(undefined)))));
  }
}
