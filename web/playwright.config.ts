import { defineConfig } from '@playwright/test';

// Debian's Chromium, never a downloaded browser; quiet flags for a closed network.
const PORT = Number(process.env.KAVROL_E2E_PORT ?? 4873);
// hub-dev's admin token for the tests' fault switches and connection codes.
export const ADMIN_TOKEN = 'e2e-admin';

export default defineConfig({
  testDir: 'e2e',
  timeout: 30_000,
  workers: 1,
  reporter: [['list']],
  use: {
    baseURL: `http://127.0.0.1:${PORT}`,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
  webServer: {
    // The page as phones get it: served by the stand-in hub.
    command: `node ../hub-dev/src/server.mjs`,
    env: { KAVROL_HUB_HOST: '127.0.0.1', KAVROL_HUB_PORT: String(PORT), KAVROL_HUB_ADMIN_TOKEN: ADMIN_TOKEN },
    url: `http://127.0.0.1:${PORT}/`,
    reuseExistingServer: false,
    timeout: 30_000,
  },
});
