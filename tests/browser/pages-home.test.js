// The home page's catalog grid in the browser, from the real catalogs.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');

describe('home page catalog grid', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  const tiles = (page) => page.$$eval('#cat > .tile', (els) => els.map((t) => ({
    tag: t.tagName, k: t.querySelector('.k').textContent, p: t.querySelector('p').textContent,
    markup: t.querySelector('p').children.length,
  })));

  it('lists the groups in catalog order and ends with the feed count', async () => {
    const page = await world.page();
    try {
      await page.goto(world.base + 'index.html', { waitUntil: 'load' });
      const want = await page.evaluate(() => {
        const rows = VT.GROUPS
          .map(([key, label]) => ({ k: label, p: VT.LAYERS.filter((l) => l.g === key).map((l) => l.name).join(' · ') }))
          .filter((t) => t.p);
        rows.push({ k: 'Live wall', p: VT_FEEDS.length + ' live maps, streams and images' });
        return rows;
      });
      const got = await tiles(page);
      assert.deepStrictEqual(got.map(({ k, p }) => ({ k, p })), want);
      assert.strictEqual(got[got.length - 2].k, 'Bell towers');
      assert.match(got[got.length - 1].p, /^\d+ live maps, streams and images$/);
      assert.ok(Number(got[got.length - 1].p.split(' ')[0]) > 0);
      assert.ok(got.every((t) => t.tag === 'DIV' && t.markup === 0));
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  it('shows a layer name holding "<" and "&" as text', async () => {
    const page = await world.page();
    try {
      // Serve the real shared script with one layer renamed after it has run.
      await page.route('**/js/core.js*', async (route) => {
        const res = await route.fetch();
        const body = (await res.text()) + "\nVT.LAYERS[0].name = 'Rain <b>now</b> & <img src=x onerror=\"window.bad=1\">';\n";
        return route.fulfill({ response: res, body });
      });
      await page.goto(world.base + 'index.html', { waitUntil: 'load' });
      const first = (await tiles(page))[0];
      assert.ok(first.p.startsWith('Rain <b>now</b> & <img src=x onerror="window.bad=1"> · '), first.p);
      assert.strictEqual(first.markup, 0);
      assert.strictEqual(await page.evaluate(() => window.bad), undefined);
    } finally {
      await page.close();
    }
  });
});
