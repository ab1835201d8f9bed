// Page entry: loads the core, then draws the application.
import { render } from 'preact';
import { App } from './App';
import { registerServiceWorker } from './browser/serviceWorkerRegistration';
import { loadCore } from './core/core';
import { hostBridge } from './host/bridge';

async function start(): Promise<void> {
  const root = document.getElementById('root');
  if (!root) throw new Error('#root topilmadi');
  void registerServiceWorker(import.meta.env.BASE_URL, {
    insideHost: hostBridge() !== null,
    isSecureContext: window.isSecureContext,
    serviceWorker: navigator.serviceWorker,
    storage: navigator.storage,
  });
  try {
    await loadCore();
    render(<App />, root);
  } catch (err) {
    render(<p role="alert">{String(err)}</p>, root);
  }
}

void start();
