// The print endpoints: jobs as the terminals send and follow them, the relay
// status, undelivered jobs a cashier may print from the tablet, the print
// bridge's list, and the admin switches for tests and demos (the delivery,
// the relay, printer states, which devices may be the bridge).
import { levelOf } from './approvals.mjs';
import { requireCaller, requireDevice, requireStaff } from './auth.mjs';
import { forbidden, invalid, notFound, unauthenticated } from './errors.mjs';
import { route } from './http.mjs';

const ACTIONS = new Set(['retry', 'reroute', 'cancel']);

const objectBody = (body) => {
  if (body === null || body === undefined) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  return body;
};

/**
 * The device that claims and reports: a staff member's device, or a device
 * by its own token when it may act as the print bridge.
 */
function claimer(hub, req) {
  const { device, session } = requireCaller(hub.state, req, hub.now());
  if (!session && !device.printBridge) throw forbidden('qurilma chop etish koʻprigi emas');
  if (session) requireStaff(hub.state, req, hub.now());
  return device;
}

/** @param {any} hub the hub; its `printing` desk and `spool` */
export function printRoutes(hub) {
  const desk = hub.printing;
  return [
    route('POST', '/print-jobs', (ctx) => {
      const caller = requireCaller(hub.state, ctx.req, hub.now());
      if (!caller.session && desk.delivery() !== 'pos') throw unauthenticated('xodim seansi kerak');
      if (caller.session) requireStaff(hub.state, ctx.req, hub.now());
      return desk.view(desk.create(caller, objectBody(ctx.body)));
    }),
    route('GET', '/print-jobs', (ctx) => {
      requireStaff(hub.state, ctx.req, hub.now());
      return { jobs: desk.jobs.map((j) => desk.view(j)) };
    }),
    route('GET', '/print-jobs/stuck', (ctx) => {
      const { employee } = requireStaff(hub.state, ctx.req, hub.now());
      if (levelOf(hub, employee, 'shift.close') !== 'allow') throw forbidden('smena yopish huquqi kerak');
      return desk.stuck();
    }),
    route('GET', '/print-jobs/pending', (ctx) => {
      const device = requireDevice(hub.state, ctx.req);
      if (!device.printBridge) throw forbidden('qurilma chop etish koʻprigi emas');
      return desk.pending(device);
    }),
    route('POST', '/print-jobs/{id}/claim-local', (ctx) => desk.claim(ctx.params.id, claimer(hub, ctx.req).id)),
    route('POST', '/print-jobs/{id}/local-result', (ctx) =>
      desk.localResult(ctx.params.id, claimer(hub, ctx.req).id, ctx.body),
    ),
    route('POST', '/print-jobs/{id}/{action}', (ctx) => {
      requireStaff(hub.state, ctx.req, hub.now());
      if (!ACTIONS.has(ctx.params.action)) throw notFound('yoʻl topilmadi');
      return desk.view(desk.act(ctx.params.id, ctx.params.action, objectBody(ctx.body)));
    }),
    route('GET', '/print/relay/status', (ctx) => {
      requireStaff(hub.state, ctx.req, hub.now());
      return desk.relayStatus();
    }),
  ];
}

function findDevice(hub, id) {
  const device = hub.state.devices.find((d) => d.id === id);
  if (!device) throw notFound('qurilma topilmadi');
  return device;
}

const flag = (body, name) => {
  const value = objectBody(body)[name];
  if (typeof value !== 'boolean') throw invalid(`${name} true yoki false boʻlishi kerak`, { field: name });
  return value;
};

const printerIdOrNull = (hub, body) => {
  const id = objectBody(body).printer_id;
  if (id === null) return null;
  if (typeof id !== 'string' || !hub.printing.printerOf(id)) throw invalid('printer_id notoʻgʻri');
  return id;
};

/** Admin endpoints of printing. */
export function printAdminRoutes(hub) {
  const desk = hub.printing;
  return [
    route('GET', '/__admin/print/jobs', () => ({
      jobs: desk.jobs.map(({ render_spec: _spec, ...job }) => job),
      relay: desk.relayStatus(),
    })),
    route('POST', '/__admin/print/spool', async () => {
      await hub.spool.round();
      return desk.relayStatus();
    }),
    route('POST', '/__admin/print/delivery', (ctx) => ({
      print_delivery: desk.setDelivery(objectBody(ctx.body).print_delivery),
    })),
    route('POST', '/__admin/print/relay', (ctx) => {
      desk.setRelayOnline(flag(ctx.body, 'online'));
      return desk.relayStatus();
    }),
    route('POST', '/__admin/print/pass-printer', (ctx) => {
      hub.state.location.pass_printer_id = printerIdOrNull(hub, ctx.body);
      hub.changed();
      return { pass_printer_id: hub.state.location.pass_printer_id };
    }),
    route('POST', '/__admin/printers/{id}/status', (ctx) =>
      desk.setPrinterStatus(ctx.params.id, objectBody(ctx.body).status),
    ),
    route('POST', '/__admin/devices/{id}/print-bridge', (ctx) => {
      const device = findDevice(hub, ctx.params.id);
      desk.setBridge(device, flag(ctx.body, 'allowed'));
      return { device_id: device.id, print_bridge: device.printBridge };
    }),
    route('POST', '/__admin/devices/{id}/receipt-printer', (ctx) => {
      const device = findDevice(hub, ctx.params.id);
      device.receiptPrinterId = printerIdOrNull(hub, ctx.body);
      hub.changed();
      return { device_id: device.id, receipt_printer_id: device.receiptPrinterId };
    }),
  ];
}
