import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { linkedHub } from '../testkit/hub.mjs';

// The menu's pictures: named in the snapshot, served as WebP under both the
// bare and the /api paths, nothing else read from disk.
describe('menu pictures', () => {
  let t;
  let device;
  let pictured;
  before(async () => {
    ({ t, device } = await linkedHub());
    const snapshot = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
    pictured = snapshot.body.menu_items.filter((i) => i.image_url);
  });
  after(() => t.close());

  it('some demo dishes have a picture, each a content-hashed media path', () => {
    assert.ok(pictured.length >= 4);
    for (const item of pictured) assert.match(item.image_url, /^\/media\/menu\/[0-9a-f]{16}-800\.webp$/);
  });

  it('serves the full picture and the thumbnail as WebP, for ever cacheable', async () => {
    const full = pictured[0].image_url;
    for (const path of [full, `/api${full.replace('-800', '-200')}`]) {
      const res = await fetch(t.url + path);
      assert.equal(res.status, 200, path);
      assert.equal(res.headers.get('content-type'), 'image/webp');
      assert.match(res.headers.get('cache-control') ?? '', /immutable/);
      const bytes = new Uint8Array(await res.arrayBuffer());
      assert.equal(new TextDecoder().decode(bytes.subarray(8, 12)), 'WEBP');
    }
  });

  it('an unknown picture or an odd name is not found, never a file elsewhere', async () => {
    for (const path of [
      '/media/menu/0000000000000000-200.webp',
      '/media/menu/..%2F..%2Fpictures.json',
      '/media/menu/../media/pictures.json',
      '/api/media/menu/ABCDEF0000000000-200.webp',
    ]) {
      const res = await fetch(t.url + path);
      assert.notEqual(res.status, 200, path);
      assert.doesNotMatch(await res.text(), /"[0-9a-f-]{36}"\s*:/, path);
    }
  });
});
