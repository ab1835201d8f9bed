// A realtime client as the terminal makes it (WebSocket only, the device token
// in the handshake), connected and subscribed to its location's channel.
import { io } from 'socket.io-client';

/**
 * @param {string} url the hub's address
 * @param {{device_token: string, location_id: string}} device
 */
export async function locationListener(url, device) {
  const socket = io(url, {
    path: '/ws',
    transports: ['websocket'],
    auth: { device_token: device.device_token },
    reconnection: false,
    forceNew: true,
  });
  await new Promise((resolve) => socket.once('connect', () => resolve(undefined)));
  await new Promise((resolve) => socket.emit('subscribe', { channels: [`location:${device.location_id}`] }, resolve));
  return socket;
}
