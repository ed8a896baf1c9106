// The manifest and icons as the host serves them: the manifest parses and
// names the icons, the PNGs decode at their size with transparent corners
// and an opaque disc.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');

describe('manifest and icons', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('the page links them and the browser reads them', async () => {
    const page = await world.page();
    try {
      await page.goto(world.base + 'index.html', { waitUntil: 'load' });
      const r = await page.evaluate(async () => {
        const man = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const out = { name: man.name, icons: [] };
        for (const icon of man.icons) {
          const img = new Image();
          img.src = new URL(icon.src, document.baseURI).href;
          await img.decode();
          const c = document.createElement('canvas');
          c.width = img.naturalWidth || 64; c.height = img.naturalHeight || 64;
          const g = c.getContext('2d');
          g.drawImage(img, 0, 0, c.width, c.height);
          const a = (x, y) => g.getImageData(x, y, 1, 1).data[3];
          const n = c.width - 1;
          out.icons.push({ src: icon.src, w: img.naturalWidth, h: img.naturalHeight,
            corners: [a(0, 0), a(n, 0), a(0, n), a(n, n)], centre: a(c.width >> 1, c.height >> 1) });
        }
        return out;
      });
      assert.strictEqual(r.name, 'Vantorel');
      const bySrc = Object.fromEntries(r.icons.map((i) => [i.src, i]));
      assert.deepStrictEqual(Object.keys(bySrc), ['icon-192.png', 'icon-512.png', 'icon.svg']);
      for (const [src, size] of [['icon-192.png', 192], ['icon-512.png', 512]]) {
        assert.deepStrictEqual([bySrc[src].w, bySrc[src].h], [size, size], src);
      }
      for (const i of r.icons) {
        assert.deepStrictEqual(i.corners, [0, 0, 0, 0], `${i.src} corners`);
        assert.strictEqual(i.centre, 255, `${i.src} disc`);
      }
    } finally {
      await page.close();
    }
  });
});
