// Page entry: finds the root, applies the device's look before the first
// drawing, opens the store and starts the terminal from it. Nothing here waits
// for the network.
import { render } from 'preact';
import { DEV_FLOOR, DEV_MENU, DEV_STAFF, devVerify } from './app/devData';
import { Shell } from './app/Shell';
import './app/shell.css';
import { LinkScreen, LoadingScreen } from './app/LinkScreen';
import { LinkedTerminal } from './app/LinkedTerminal';
import { currentAppVersion, resolveAppVersion } from './boot/appVersion';
import { boot } from './boot/boot';
import { registerServiceWorker } from './browser/serviceWorkerRegistration';
import { defaultServerAddress, startMode } from './browser/startMode';
import { type DeviceCreds, parseCreds } from './device/creds';
import { platformOf } from './device/enroll';
import type { HubCall } from './device/hubCall';
import { runLinked } from './device/linked';
import { call, describeCause } from './hub/call';
import { type RevokeReason, ServerLink } from './hub/serverLink';
import { textsFor } from './i18n/texts';
import { loadCore } from './core/core';
import { levelFor } from './core/permissions';
import { EventQueue } from './events/eventQueue';
import { OpenOrders } from './orders/openOrders';
import { MANAGER_PERMISSION, serverPort } from './orders/servers';
import { pageLog } from './host/appLog';
import { hostBridge } from './host/bridge';
import { BackLayers, windowHistory } from './shell/backLayers';
import { PHONE_WIDTH_QUERY, formFactor, type FormFactor } from './shell/formFactor';
import { applyLook, readPreferences, type PrefStorage, type Preferences } from './shell/preferences';
import { applyScreenScale } from './shell/screenScale';
import { getStore } from './store/getStore';
import { META_DEVICE, type Store } from './store/store';
import { appUpdater } from './updater/appUpdater';
import { installGuard, storedApprovals } from './updater/installGuard';

function webStorage(): PrefStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// Development start: no hub; the demo hall and staff in the in-memory store.
async function startDevelopment(
  root: HTMLElement,
  store: Store,
  form: FormFactor,
  prefs: Preferences,
  storage: PrefStorage | null,
) {
  await store.saveMenu(DEV_MENU);
  await store.saveFloor(DEV_FLOOR.areas, DEV_FLOOR.tables);
  const local = await boot(store);
  // A manager's PIN approves what the person's role may do.
  const approver = async (pin: string, permission: string) => {
    const id = devVerify(pin);
    const role = DEV_STAFF.find((s) => s.id === id)?.role;
    return id && role && levelFor(role, permission) === 'allow' ? id : null;
  };
  render(
    <Shell
      areas={local.areas}
      tables={local.tables}
      orders={new OpenOrders(local.orders, new EventQueue(store))}
      menu={local}
      approver={approver}
      terminalName="DEV-T01"
      signIn={{ verify: devVerify }}
      nameOf={(id) => DEV_STAFF.find((s) => s.id === id)?.name ?? ''}
      servers={serverPort(
        () => DEV_STAFF,
        async (pin) => devVerify(pin),
        (id) => levelFor(DEV_STAFF.find((s) => s.id === id)?.role ?? '', MANAGER_PERMISSION) === 'allow',
      )}
      connection={null}
      form={form}
      initialPrefs={prefs}
      prefStorage={storage}
      layers={new BackLayers(windowHistory())}
      idleLockMinutes={3}
    />,
    root,
  );
}

interface Page {
  root: HTMLElement;
  store: Store;
  params: URLSearchParams;
  insideHost: boolean;
  form: FormFactor;
  prefs: Preferences;
  storage: PrefStorage | null;
}

const BRAND = 'Kavrol POS';

// Every hub request of the page goes through the one client.
const hubCall: HubCall = (base, path, options) => call(base, path, options);
const log = pageLog();

// The link screen; once linked, the linked start-up.
function showEnroll(page: Page, why: RevokeReason | null): void {
  render(
    <LinkScreen
      texts={textsFor(page.prefs.locale)}
      brand={BRAND}
      form={page.form}
      defaultServer={defaultServerAddress(page.params, page.storage, page.insideHost)}
      relink={why}
      store={page.store}
      call={hubCall}
      device={{
        formFactor: page.form,
        platform: platformOf(page.insideHost, navigator.userAgent),
        appVersion: currentAppVersion(),
      }}
      onLinked={(creds) => void startLinked(page, creds)}
    />,
    page.root,
  );
}

// From known credentials: the local cache first, the hub in the background.
async function startLinked(page: Page, creds: DeviceCreds): Promise<void> {
  const { root, store } = page;
  let link: ServerLink | null = null;
  await runLinked(store, creds, {
    call: hubCall,
    log,
    makeLink: (parts) => (link = new ServerLink({ ...parts, appVersion: currentAppVersion })),
    drawLoading: (view) => render(<LoadingScreen texts={textsFor(page.prefs.locale)} view={view} />, root),
    showEnroll: (why) => showEnroll(page, why),
    onUnload: (action) => window.addEventListener('pagehide', action),
    drawShell: async (device) => {
      const theLink = link;
      if (!theLink) throw new Error('hub link missing');
      // A test driver (WebDriver) reaches the queue to act like a tap.
      if (navigator.webdriver)
        Object.defineProperty(window, '__kavrolQueue', { value: device.queue, configurable: true });
      // An update waits until the queue is written and no approval waits.
      appUpdater()?.guardWith(
        installGuard({ queue: device.queue, approvalsWaiting: () => storedApprovals(device.store) }),
      );
      const local = await boot(store, theLink.base, (items) => theLink.menuExtras(items));
      performance.measure('kavrol:boot', {
        start: performance.now() - local.elapsedMs,
        duration: local.elapsedMs,
        detail: {
          queued: local.queued,
          cold: local.cold,
          orders: Object.keys(local.orders),
          items: local.items.length,
        },
      });
      render(
        <LinkedTerminal
          device={device}
          link={theLink}
          local={local}
          terminalName={creds.deviceCode ?? ''}
          form={page.form}
          initialPrefs={page.prefs}
          prefStorage={page.storage}
          layers={new BackLayers(windowHistory())}
        />,
        root,
      );
    },
  });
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
    // Inside the host: the update check at start and every few hours after.
    appUpdater();
    const page: Page = { root, store, params, insideHost, form, prefs, storage };
    const creds = parseCreds(device);
    if (creds) {
      await startLinked(page, creds);
      return;
    }
    if (!insideHost && startMode(location.hostname, params) === 'dev') {
      await startDevelopment(root, store, form, prefs, storage);
      return;
    }
    showEnroll(page, null);
  } catch (err) {
    log('error', `ishga tushmadi: ${describeCause(err)}`);
    render(<p role="alert">{String(err)}</p>, root);
  }
}

void start();
