// Leaving the real window by the page's commands: app_restart starts a fresh
// instance and ends this one; app_exit first runs what the page handed over,
// then ends the program.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startDriver } from './driver.mjs';
import { childrenOf, instancesOf, isRunning } from './processes.mjs';
import { waitFor } from './wait.mjs';

describe('app control in the real window', () => {
  let driver;
  let window;
  before(async () => {
    driver = await startDriver();
  });
  after(async () => {
    await window?.close();
    await driver?.stop();
  });

  it('app_restart starts a fresh instance and ends this one', async () => {
    window = await driver.openWindow();
    const { pid } = window;
    await window.fire([['app_restart']]);
    await waitFor(() => !isRunning(pid), 'the restarted program to end');
    const [fresh] = await waitFor(() => {
      const found = instancesOf(driver.program, driver.env.XDG_DATA_HOME);
      return found.length > 0 && found;
    }, 'a fresh instance on the same profile');
    assert.notEqual(fresh, pid);
    // The fresh instance runs outside the driver: end it here. Its web
    // processes end by themselves once it is gone.
    const helpers = await waitFor(() => {
      const found = childrenOf(fresh);
      return found.length > 0 && found;
    }, 'the web processes of the fresh instance');
    process.kill(fresh, 'SIGTERM');
    await waitFor(
      () => [fresh, ...helpers].every((p) => !isRunning(p)),
      'the fresh instance and its web processes to end',
    );
    await window.close();
  });

  it('app_exit runs the commands handed over before it, then ends the program', async () => {
    window = await driver.openWindow();
    await window.fire([['db_set_meta', { key: 'left_by', value: 'app_exit' }], ['app_exit']]);
    await waitFor(() => !isRunning(window.pid), 'the program to exit');
    await window.close();
    window = await driver.openWindow();
    assert.deepEqual(await window.bridge([['db_get_meta', { key: 'left_by' }]]), [{ ok: 'app_exit' }]);
  });
});
