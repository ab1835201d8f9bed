/// <reference types="vite/client" />

interface ImportMetaEnv {
  // The LAN hub address built into the page for the native host.
  readonly VITE_KAVROL_HUB_URL?: string;
}
