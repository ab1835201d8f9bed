// Page entry: reads the device's preferences before the first drawing, loads
// the core, then starts the terminal.
import { render } from 'preact';
import { App } from './App';
import { DEV_FLOOR, DEV_MENU, DEV_STAFF, devVerify } from './app/devData';
import { Shell } from './app/Shell';
import './app/shell.css';
import { registerServiceWorker } from './browser/serviceWorkerRegistration';
import { startMode } from './browser/startMode';
import { loadCore } from './core/core';
import { hostBridge } from './host/bridge';
import { BackLayers, windowHistory } from './shell/backLayers';
import { PHONE_WIDTH_QUERY, formFactor } from './shell/formFactor';
import { applyLook, readPreferences, type PrefStorage } from './shell/preferences';
import { applyScreenScale } from './shell/screenScale';
import { getStore } from './store/getStore';

function webStorage(): PrefStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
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
  void registerServiceWorker(import.meta.env.BASE_URL, {
    insideHost,
    isSecureContext: window.isSecureContext,
    serviceWorker: navigator.serviceWorker,
    storage: navigator.storage,
  });
  try {
    await loadCore();
    const store = getStore();
    await store.open();
    if (!insideHost && startMode(location.hostname, params) === 'dev') {
      // Development start: no hub, the demo hall and staff.
      await store.saveMenu(DEV_MENU);
      await store.saveFloor(DEV_FLOOR.areas, DEV_FLOOR.tables);
      const hall = await store.loadFloor();
      render(
        <Shell
          areas={hall.areas}
          tables={hall.tables}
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
      return;
    }
    render(<App />, root);
  } catch (err) {
    render(<p role="alert">{String(err)}</p>, root);
  }
}

void start();
