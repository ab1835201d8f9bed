// Page entry: finds the root, applies the device's look before the first
// drawing, opens the store and starts the terminal from it. Nothing here waits
// for the network.
import { render } from 'preact';
import { App } from './App';
import { DEV_FLOOR, DEV_MENU, DEV_STAFF, devVerify } from './app/devData';
import { Shell } from './app/Shell';
import './app/shell.css';
import { resolveAppVersion } from './boot/appVersion';
import { boot } from './boot/boot';
import { registerServiceWorker } from './browser/serviceWorkerRegistration';
import { startMode } from './browser/startMode';
import { loadCore } from './core/core';
import type { OrderMap } from './core/orders';
import { BATCH_MAX, EventQueue, FLUSH_MS } from './events/eventQueue';
import { hostBridge } from './host/bridge';
import { BackLayers, windowHistory } from './shell/backLayers';
import { PHONE_WIDTH_QUERY, formFactor, type FormFactor } from './shell/formFactor';
import { applyLook, readPreferences, type PrefStorage, type Preferences } from './shell/preferences';
import { applyScreenScale } from './shell/screenScale';
import { getStore } from './store/getStore';
import { META_DEVICE, META_ORDERS, type Store } from './store/store';

function webStorage(): PrefStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// Development start: no hub; the demo hall and staff in the in-memory store.
async function startDevelopment(root: HTMLElement, store: Store, form: FormFactor, prefs: Preferences, storage: PrefStorage | null) {
  await store.saveMenu(DEV_MENU);
  await store.saveFloor(DEV_FLOOR.areas, DEV_FLOOR.tables);
  const local = await boot(store);
  render(
    <Shell
      areas={local.areas}
      tables={local.tables}
      orders={local.orders}
      terminalName="DEV-T01"
      verify={devVerify}
      nameOf={(id) => DEV_STAFF.find((s) => s.id === id)?.name ?? ''}
      connection="no-internet"
      form={form}
      initialPrefs={prefs}
      prefStorage={storage}
      layers={new BackLayers(windowHistory())}
      idleLockMinutes={3}
    />,
    root,
  );
}

// The hub-confirmed open orders kept by the hub link; a damaged record starts
// from the queued events alone (the next full snapshot restores the base).
async function confirmedBase(store: Store): Promise<OrderMap> {
  const text = await store.getMeta(META_ORDERS);
  if (text === null) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as OrderMap;
  } catch {
    // fall through
  }
  console.warn('orders_base: not a map of orders, ignored');
  return {};
}

// Linked start from the local store: the terminal works before the hub answers.
async function startLinked(root: HTMLElement, store: Store, form: FormFactor, prefs: Preferences, storage: PrefStorage | null) {
  const queue = new EventQueue(store, FLUSH_MS, BATCH_MAX, (error) => console.error('event queue:', error));
  // Nothing waiting in the batch window is lost when the page goes away.
  window.addEventListener('pagehide', () => void queue.close());
  // A test driver (WebDriver) reaches the queue to act like a tap.
  if (navigator.webdriver) Object.defineProperty(window, '__kavrolQueue', { value: queue });
  const local = await boot(store, await confirmedBase(store));
  performance.measure('kavrol:boot', {
    start: performance.now() - local.elapsedMs,
    duration: local.elapsedMs,
    detail: { queued: local.queued, cold: local.cold, orders: Object.keys(local.orders), items: local.items.length },
  });
  render(
    <Shell
      areas={local.areas}
      tables={local.tables}
      orders={local.orders}
      terminalName=""
      verify={() => null}
      nameOf={() => ''}
      connection="no-hub"
      form={form}
      initialPrefs={prefs}
      prefStorage={storage}
      layers={new BackLayers(windowHistory())}
      idleLockMinutes={3}
    />,
    root,
  );
}

async function start(): Promise<void> {
  const root = document.getElementById('root');
  if (!root) throw new Error('#root topilmadi');
  const params = new URLSearchParams(location.search);
  const insideHost = hostBridge() !== null;
  const storage = webStorage();
  const form = formFactor(params, navigator.userAgent, window.matchMedia(PHONE_WIDTH_QUERY).matches);
  const prefs = readPreferences(storage, form);
  applyLook(document.documentElement, prefs);
  applyScreenScale(document.documentElement, prefs.screenScale);
  void resolveAppVersion().catch(() => {});
  try {
    await loadCore();
    const store = getStore();
    await store.open();
    const device = await store.getMeta(META_DEVICE);
    void registerServiceWorker(import.meta.env.BASE_URL, {
      insideHost,
      isSecureContext: window.isSecureContext,
      serviceWorker: navigator.serviceWorker,
      storage: navigator.storage,
    });
    if (device !== null) {
      await startLinked(root, store, form, prefs, storage);
      return;
    }
    if (!insideHost && startMode(location.hostname, params) === 'dev') {
      await startDevelopment(root, store, form, prefs, storage);
      return;
    }
    render(<App />, root);
  } catch (err) {
    render(<p role="alert">{String(err)}</p>, root);
  }
}

void start();
