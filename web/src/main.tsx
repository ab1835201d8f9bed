// Page entry: loads the core, then draws the application.
import { render } from 'preact';
import { App } from './App';
import { loadCore } from './core/core';

async function start(): Promise<void> {
  const root = document.getElementById('app');
  if (!root) return;
  try {
    await loadCore();
    render(<App />, root);
  } catch (err) {
    render(<p role="alert">{String(err)}</p>, root);
  }
}

void start();
