'use strict';
// Empty states on the real pages in Chromium: the bell atlas with every kind of tower
// switched off says so and its button brings them back (dots and list), the wall's search
// without a match and the feed menu's search without a match say what is empty, in sight.
// The words of every empty state are tabled in tests/web/unit/empty-states.test.js.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { PHONE, rect, inViewport } = require('./phone');

const DESKTOP = { viewport: { width: 1600, height: 900 } };
const inview = (page) => page.$eval('#inview', (el) => el.textContent);

describe('empty states on the pages', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('the bell atlas with every kind switched off, and back', async () => {
    const page = await world.page(DESKTOP);
    await page.goto(world.base + 'bells.html');
    await page.waitForFunction(() => /Inventory built/.test(document.getElementById('bstat').textContent));
    const before = await inview(page);
    assert.notStrictEqual(before, '0 on screen');
    for (const box of await page.$$('#bfilt input[data-st]')) await box.uncheck();
    assert.match(await page.textContent('#blist .empty'), /^Every kind of tower is switched off under Show/);
    assert.strictEqual(await inview(page), '0 on screen');
    await page.click('#blist [data-b="st"]');
    assert.strictEqual(await inview(page), before);
    assert.deepStrictEqual(await page.$$eval('#bfilt input[data-st]', (b) => b.map((x) => x.checked)), [true, true, true]);
    assert.strictEqual(await page.$('#blist .empty'), null);
    assert.match(await page.textContent('#blist'), /^Type a name, town or country/);
  });

  for (const [size, opts] of [['1600 × 900', DESKTOP], ['a phone', PHONE]]) {
    it(`${size}: the wall's search and the feed menu's search without a match`, async () => {
      const page = await world.page(opts);
      await page.goto(world.base + 'feeds.html');
      await page.waitForSelector('#wall article.feed');
      await page.fill('#fq', 'zz no such feed');
      const empty = await rect(page, '#wall > .empty');
      assert.ok(empty && empty.height > 0, 'the message is drawn');
      assert.match(await page.textContent('#wall > .empty'), /^No feed matches “zz no such feed”\./);
      await page.click('#wall > .empty [data-e="clear"]');
      assert.ok(await page.$('#wall article.feed'), 'the wall is back');

      await page.goto(world.base + 'globe.html');
      await page.waitForFunction(() => !!(window.VT && VT.view));
      if (opts === PHONE) { await page.tap('#tmbtn'); await page.tap('#pin'); } else await page.click('#pin');
      await page.fill('.fmenu input', 'qqq');
      assert.match(await page.textContent('.fmenu .empty'), /^No live feed matches “qqq”\./);
      assert.ok(inViewport(await rect(page, '.fmenu .empty'), opts.viewport.width, opts.viewport.height));
    });
  }
});
