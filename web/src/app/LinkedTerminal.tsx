// The shell of a linked device: the hall and orders from the local boot, then
// kept current by the hub link (status, replaced orders, a new hall).
import { useEffect, useMemo, useState } from 'preact/hooks';
import { type BootResult, inServiceOrder } from '../boot/boot';
import { replayOrders } from '../core/orders';
import type { LinkedDevice } from '../device/linked';
import { type HostBridge, hostBridge } from '../host/bridge';
import type { ServerLink } from '../hub/serverLink';
import type { BackLayers } from '../shell/backLayers';
import { appControl } from '../shell/controlLog';
import type { FormFactor } from '../shell/formFactor';
import { idleMinutes } from '../shell/idleLock';
import { terminalNameOf } from '../shell/terminalName';
import type { PrefStorage, Preferences } from '../shell/preferences';
import { signInPort } from '../staff/signInPort';
import { Shell } from './Shell';

export interface LinkedTerminalProps {
  device: LinkedDevice;
  link: ServerLink;
  local: BootResult;
  // The start-up default, shown until the terminal code is known.
  terminalName: string;
  form: FormFactor;
  initialPrefs: Preferences;
  prefStorage: PrefStorage | null;
  layers: BackLayers;
  // The native host's bridge (the service menu exists only inside the host).
  host?: HostBridge | null;
}

// A manager for the service menu: whoever may void a sent line.
const SERVICE_MENU_APPROVER = 'order.void_line_post';

export function LinkedTerminal({ device, link, local, host, terminalName: startName, ...shell }: LinkedTerminalProps) {
  const [connection, setConnection] = useState(link.status.connection);
  const [orders, setOrders] = useState(local.orders);
  const [floor, setFloor] = useState({ areas: local.areas, tables: local.tables });
  // The tenant's idle-lock minutes, kept with the card settings.
  const idleLockOf = () => idleMinutes(device.state.cardSettings?.idleLockMinutes);
  const [idleLockMinutes, setIdleLockMinutes] = useState(idleLockOf);
  // The stored terminal info, replaced by each snapshot.
  const terminalNameNow = () => terminalNameOf(device.state.terminal, device.state.creds.deviceCode, startName);
  const [terminalName, setTerminalName] = useState(terminalNameNow);
  const [queueFailing, setQueueFailing] = useState(false);
  useEffect(() => device.onQueueFailing(setQueueFailing), [device]);

  const control = useMemo(() => {
    const bridge = host === undefined ? hostBridge() : host;
    if (!bridge) return undefined;
    return appControl({
      host: bridge,
      store: device.store,
      reporter: device.reporter,
      queue: device.queue,
      verifyManager: (pin) => device.approverFor(pin, SERVICE_MENU_APPROVER),
    });
  }, [device, host]);

  useEffect(
    () =>
      link.subscribe((message) => {
        if (message.kind === 'status') setConnection(message.status.connection);
        else if (message.kind === 'replace') setOrders(message.orders);
        // Another device's events: this device's own are on the screen already.
        else if (message.kind === 'events') setOrders((shown) => replayOrders(message.events, shown));
        else if (message.kind === 'floor' || message.kind === 'snapshot') {
          void device.store.loadFloor().then((f) => setFloor({ areas: inServiceOrder(f.areas), tables: f.tables }));
        }
        // The device state holds the new settings and terminal info by the time these arrive.
        if (message.kind === 'nfc' || message.kind === 'snapshot') setIdleLockMinutes(idleLockOf());
        if (message.kind === 'snapshot') setTerminalName(terminalNameNow());
      }),
    [link],
  );

  return (
    <Shell
      {...shell}
      terminalName={terminalName}
      areas={floor.areas}
      tables={floor.tables}
      orders={orders}
      connection={connection}
      signIn={signInPort(device)}
      nameOf={device.nameOf}
      idleLockMinutes={idleLockMinutes}
      control={control}
      queueFailing={queueFailing}
    />
  );
}
