'use strict';
// Quiet panels and signs that mean one thing, in Chromium: opacity sliders only for the
// picture layers that are on; on a phone the open layer panel is opaque, so the time bar
// under it does not show through; each status kind has its own colour and its own sign
// beside the words; the maker's site's forum and admin links stay out of the program.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { PHONE } = require('./phone');

const DESKTOP = { viewport: { width: 1600, height: 900 } };
const visibleSliders = (page) => page.$$eval('#lp [data-op]', (s) => s.filter((x) => x.getClientRects().length).map((x) => x.dataset.op));

async function openMap(world, file, opts, on) {
  const page = await world.page(opts);
  await page.addInitScript((o) => {
    if (!sessionStorage.getItem('init')) { sessionStorage.setItem('init', '1'); localStorage.setItem('vt.layers.v1', JSON.stringify({ on: o, op: {} })); }
  }, on);
  await page.goto(world.base + file);
  await page.waitForFunction(() => !!(window.VT && VT.view));
  return page;
}

describe('quiet panels', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('sliders only for the picture layers that are on', async () => {
    const page = await openMap(world, 'flat.html', DESKTOP, ['rain', 'quakeday', 'term']);
    assert.deepStrictEqual(await visibleSliders(page), ['rain', 'term']);
    await page.check('[data-id="sst"]');
    await page.uncheck('[data-id="rain"]');
    assert.deepStrictEqual(await visibleSliders(page), ['sst', 'term']);
    await page.click('.lp-none');
    assert.deepStrictEqual(await visibleSliders(page), []);
  });

  it('a phone: the open layer panel is opaque over the time bar', async () => {
    const page = await openMap(world, 'globe.html', PHONE, ['rain']);
    await page.tap('#lpbtn');
    await page.waitForFunction(() => !document.getElementById('lp').getAnimations().length);
    const look = await page.evaluate(() => {
      const lp = document.getElementById('lp'), bar = document.getElementById('tbar').getBoundingClientRect();
      const hit = document.elementFromPoint(bar.left + bar.width / 2, bar.top + bar.height / 2);
      return { bg: getComputedStyle(lp).backgroundColor, over: lp.contains(hit) };
    });
    assert.match(look.bg, /^rgb\(/, `opaque, not ${look.bg}`);
    assert.strictEqual(look.over, true, 'the panel lies over the time bar');
  });

  it('each status kind: a colour and a sign of its own', async () => {
    const page = await world.page(DESKTOP);
    await page.goto(world.base + 'index.html');
    const kinds = await page.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend', ['ld', 'ok', 'warn', 'hint', 'err']
        .map((k) => `<span class="st ${k}" data-k="${k}">words</span>`).join(''));
      return [...document.querySelectorAll('[data-k]')].map((el) => {
        const sign = getComputedStyle(el, '::before');
        return { kind: el.dataset.k, colour: getComputedStyle(el).color, sign: sign.maskImage || sign.webkitMaskImage,
          width: sign.width };
      });
    });
    assert.strictEqual(new Set(kinds.map((k) => k.colour)).size, 5, JSON.stringify(kinds));
    assert.strictEqual(new Set(kinds.map((k) => k.sign)).size, 5, 'five different signs');
    assert.ok(kinds.every((k) => /^url\(/.test(k.sign) && parseFloat(k.width) > 8), JSON.stringify(kinds));
  });

  for (const file of ['index.html', 'feeds.html', 'spectrum.html', 'download.html']) {
    it(`${file} in the program: no forum or admin link`, async () => {
      const page = await world.page(DESKTOP);
      await page.goto(world.base + file);
      const links = await page.$$eval('footer a', (as) => as.filter((a) => a.getClientRects().length).map((a) => a.textContent));
      assert.deepStrictEqual(links, ['vantorel.example', 'Sources & credits', 'Get the app']);
      assert.doesNotMatch(await page.innerText('footer'), /Forum|Admin|· *$/);
    });
  }
});
