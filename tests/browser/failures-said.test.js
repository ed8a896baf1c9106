'use strict';
// Nothing fails silently, in Chromium against the host test build: a place the geocoder
// does not know, a location the browser refuses or cannot find, each said in words under
// the tool row where the user just pressed, at 1600 × 900 and on a phone; and a source
// that stays loading counts its seconds, then, past the page's limit, says what comes next.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openGlobe, pov } = require('./globe-page');
const { openCorePage } = require('./core-ui-page');
const { PHONE, rect, inViewport, free } = require('./phone');

const NONE = { 'vt.layers.v1': JSON.stringify({ on: [], op: {} }) };
const DESKTOP = { viewport: { width: 1600, height: 900 } };
const CORS = { 'Access-Control-Allow-Origin': '*' };

// Press a control at this size: on a phone folded controls wait behind "More tools".
async function press(page, phone, selector) {
  if (phone && await page.isHidden(selector)) await page.tap('#tmbtn');
  if (phone) await page.tap(selector); else await page.click(selector);
}

async function noticeOf(page) {
  await page.waitForFunction(() => {
    const n = document.querySelector('.tools > .notice');
    return n && !n.hidden && !/\bld\b/.test(n.querySelector('.st').className);
  });
  return page.$eval('.tools > .notice .st', (el) => ({ text: el.textContent, cls: el.className }));
}

describe('failures said in words', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  for (const [size, opts] of [['1600 × 900', DESKTOP], ['a phone', PHONE]]) {
    const phone = opts === PHONE;
    it(`${size}: a place the geocoder does not know, then one it does`, async () => {
      const { page } = await openGlobe(world, { ...opts, store: NONE });
      let answer = [];
      await page.context().route(/^https:\/\/nominatim\.openstreetmap\.org\//, (route) => route.fulfill({
        status: 200, contentType: 'application/json', headers: CORS, body: JSON.stringify(answer) }));
      const start = await pov(page);
      await page.fill('#find input', 'Atlantis');
      await page.press('#find input', 'Enter');
      assert.deepStrictEqual(await noticeOf(page), { cls: 'st hint', text: 'Nothing found for \'Atlantis\'' });
      assert.ok(inViewport(await rect(page, '.tools > .notice'), opts.viewport.width, opts.viewport.height), 'in sight');
      assert.ok(await free(page, '.tools > .notice .st'), 'nothing lies over it');
      assert.deepStrictEqual(await pov(page), start, 'the globe stays');

      answer = [{ lat: '48.85', lon: '2.35' }];
      await page.fill('#find input', 'Paris');
      await page.press('#find input', 'Enter');
      await page.waitForFunction(() => document.querySelector('.tools > .notice').hidden);
      await page.waitForFunction(() => Math.abs(VT.globe.globe.pointOfView().lat - 48.85) < 0.5);
    });

    it(`${size}: the place search not answering`, async () => {
      const { page } = await openGlobe(world, { ...opts, store: NONE });
      await page.context().route(/^https:\/\/nominatim\.openstreetmap\.org\//, (route) => route.abort('connectionrefused'));
      await page.fill('#find input', 'Paris');
      await page.press('#find input', 'Enter');
      assert.deepStrictEqual(await noticeOf(page), { cls: 'st err',
        text: 'The place search is not answering, so the globe stays where it is. Try again in a minute.' });
    });

    it(`${size}: "Go to my location" refused by the browser, then allowed`, async () => {
      const { page } = await openGlobe(world, { ...opts, store: NONE });
      const start = await pov(page);
      await press(page, phone, '#me');
      const said = await noticeOf(page);
      assert.strictEqual(said.cls, 'st warn');
      assert.match(said.text, /^Your location was refused\. Allow location for this page/);
      assert.ok(inViewport(await rect(page, '.tools > .notice'), opts.viewport.width, opts.viewport.height));
      assert.deepStrictEqual(await pov(page), start);

      await page.context().setGeolocation({ latitude: 10, longitude: 20 });
      await page.context().grantPermissions(['geolocation']);
      await press(page, phone, '#me');
      await page.waitForFunction(() => document.querySelector('.tools > .notice').hidden);
      await page.waitForFunction(() => Math.abs(VT.globe.globe.pointOfView().lat - 10) < 0.5);
    });
  }

  it('the flat map: "Centre on → My location" where the browser has no position', async () => {
    const page = await world.page(DESKTOP);
    await page.addInitScript(() => {
      navigator.geolocation.getCurrentPosition = (ok, fail) => setTimeout(() => fail({ code: 2 }), 0);
    });
    await page.addInitScript((s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, NONE);
    await page.goto(world.base + 'flat.html');
    await page.waitForFunction(() => !!(window.VT && VT.flat && VT.flat.page));
    await page.selectOption('#center', 'me');
    const said = await noticeOf(page);
    assert.strictEqual(said.cls, 'st err');
    assert.match(said.text, /^Your location is not available right now/);
    await page.click('.tools > .notice .notice-x');
    assert.strictEqual(await page.isHidden('.tools > .notice'), true);
  });

  it('a picture that never comes: "loading… 20 s", then what happens next', async () => {
    // The clock is the page's own, moved by the test: 12:00 UTC when the load starts.
    const page = await openCorePage(world, {
      body: '<aside id="lp" class="lp"></aside>', context: { timezoneId: 'UTC' },
      before: async (p) => {
        await p.clock.install({ time: Date.parse('2026-12-21T12:00:00Z') });
        await p.context().route(/gibs\.earthdata\.nasa\.gov|proxy\.php\?k=gibs/, () => { /* never answers */ });
      },
    });
    await page.evaluate(() => {
      localStorage.setItem('vt.layers.v1', JSON.stringify({ on: ['goese', 'viirs'], op: {} }));
      const view = { raster() {}, clear() {}, opacity() {}, points() {},
        bounds() { return { s: 40, n: 50, w: -10, e: 10, span: 20 }; }, center() { return { lat: 45, lng: 0 }; } };
      window.eng = VT.engine(view);
      VT.panel(document.getElementById('lp'), window.eng);
      window.eng.start();
    });
    const st = (id) => page.$eval(`[data-st="${id}"]`, (el) => [el.textContent, el.className]);
    await page.clock.runFor(20000);
    assert.deepStrictEqual(await st('goese'), ['loading… 20 s', 'st ld']);
    await page.clock.runFor(40000);
    // GOES-East refreshes every 15 minutes from the start of the load; VIIRS only when switched.
    assert.deepStrictEqual(await st('goese'), ['No answer after 60 s · tries again at 12:15', 'st err']);
    assert.deepStrictEqual(await st('viirs'), ['No answer after 60 s · switch it off and on to try again', 'st err']);
  });
});
