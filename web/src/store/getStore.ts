// One store per page: the host's database inside kavrol-pos, memory elsewhere.
import { hostBridge } from '../host/bridge';
import { commandStore } from './commandStore';
import { memoryStore } from './memoryStore';
import type { Store } from './store';

let store: Store | null = null;

function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage switched off by the browser
  }
}

export function getStore(): Store {
  if (!store) {
    const bridge = hostBridge();
    store = bridge ? commandStore(bridge) : memoryStore(browserStorage());
  }
  return store;
}
