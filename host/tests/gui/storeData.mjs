// Store contents the window's tests and benchmark write through the bridge.

// A linked device whose hub does not answer, with an (empty) confirmed cache:
// the page starts from its store alone.
export const UNREACHABLE_LINK = [
  [
    'db_set_meta',
    {
      key: 'device',
      value: JSON.stringify({
        baseUrl: 'http://127.0.0.1:9',
        deviceId: 'd-gui',
        deviceToken: 'not-a-token',
        tenantId: 'tn',
        locationId: 'loc',
      }),
    },
  ],
  ['db_set_meta', { key: 'sync_cursor', value: '0' }],
  ['db_set_meta', { key: 'orders_base', value: '{}' }],
];

// Bridge answers that are all successes; else a clear failure.
export function assertStored(answers) {
  const failed = answers.filter((a) => !('ok' in a));
  if (failed.length) throw new Error(`not stored: ${JSON.stringify(failed)}`);
}
