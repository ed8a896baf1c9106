'use strict';
// The globe's search field in Chromium against the host test build: typing lists what
// the layers on hold, grouped by kind, without asking the geocoder; a match opens its
// card and the globe flies to it; a search found nowhere says so.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openGlobe, pov, settle } = require('./globe-page');
const { shellTle } = require('../fixture/web/globe/sats');

const CORS = { 'Access-Control-Allow-Origin': '*' };
const STATIONS = { 'vt.layers.v1': JSON.stringify({ on: ['stations'], op: {} }) };

const CATALOGUE = { 'vt.layers.v1': JSON.stringify({ on: ['catalogue'], op: {} }) };

describe('one search for the layers and places', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('finds a satellite by number as the user types, opens its card and flies to it', async () => {
    const { page, geocoder } = await openGlobe(world, { store: STATIONS, tle: shellTle(3) });
    await settle(page, () => (VT.globe.engine.data.stations || []).length === 3);
    await page.locator('#find input').pressSequentially('70001');
    await page.waitForSelector('#findres:not([hidden]) button');
    assert.deepStrictEqual(await page.$$eval('#findres .find-h, #findres button', (els) => els.map((e) => e.textContent)),
      ['Satellites', 'BENCHSAT 1']);
    await page.click('#findres button');
    await page.waitForFunction(() => !document.getElementById('card').hidden);
    assert.match(await page.$eval('#card', (c) => c.textContent), /BENCHSAT 1[\s\S]*NORAD 70001/);
    const sat = await page.evaluate(() => { const s = VT.globe.engine.data.stations[1]; return { lat: s.lat, lng: s.lng }; });
    await settle(page, (s) => {
      const p = VT.globe.globe.pointOfView();
      return Math.abs(p.lat - s.lat) < 1 && Math.abs(p.lng - s.lng) < 1;
    }, sat);
    const at = await pov(page);
    assert.ok(Math.abs(at.lat - sat.lat) < 1 && Math.abs(at.lng - sat.lng) < 1, JSON.stringify([at, sat]));
    assert.strictEqual(await page.isHidden('#findres'), true);
    assert.deepStrictEqual(geocoder, [], 'typing asks the geocoder nothing');

    await page.context().route(/^https:\/\/nominatim\.openstreetmap\.org\//, (route) => route.fulfill({
      status: 200, contentType: 'application/json', headers: CORS, body: '[]' }));
    await page.fill('#find input', 'Atlantis nowhere');
    await page.press('#find input', 'Enter');
    await page.waitForFunction(() => {
      const n = document.querySelector('.tools > .notice');
      return n && !n.hidden && /^Nothing/.test(n.textContent);
    });
    assert.strictEqual(await page.$eval('.tools > .notice .st', (e) => e.textContent), 'Nothing found for \'Atlantis nowhere\'');
    await page.close();
  });

  // The catalogue layer from the fixture world through the proxy (CelesTrak itself is out
  // of reach): the active group and the four debris groups, searched by name and by number.
  it('finds a satellite of the public catalogue by name and by number, opens its card and flies to it', async () => {
    const { page } = await openGlobe(world, { store: CATALOGUE });
    await settle(page, () => /^16 shown$/.test(document.querySelector('[data-st="catalogue"]').textContent));
    assert.strictEqual(await page.$eval('[data-st="catalogue"]', (e) => e.textContent), '16 shown');
    const cases = [['fengyun deb 3', 'FENGYUN 1C DEB 3', '91102'], ['91202', 'IRIDIUM 33 DEB 3', '91202'],
      ['active 4', 'FIXSAT ACTIVE 4', '90040']];
    for (const [query, name, number] of cases) {
      await page.fill('#find input', '');
      await page.locator('#find input').pressSequentially(query);
      await settle(page, (n) => [...document.querySelectorAll('#findres button')].map((b) => b.textContent).join() === n, name);
      assert.deepStrictEqual(await page.$$eval('#findres .find-h, #findres button', (els) => els.map((e) => e.textContent)),
        ['Satellites', name], query);
      await page.click('#findres button');
      await page.waitForFunction(() => !document.getElementById('card').hidden);
      assert.match(await page.$eval('#card', (c) => c.textContent), new RegExp(`${name}[\\s\\S]*NORAD ${number}`), query);
      const sat = await page.evaluate((n) => { const s = VT.globe.engine.data.catalogue.find((d) => d.name === n); return { lat: s.lat, lng: s.lng }; }, name);
      await settle(page, (s) => {
        const p = VT.globe.globe.pointOfView();
        return Math.abs(p.lat - s.lat) < 1.5 && Math.abs(p.lng - s.lng) < 1.5;
      }, sat);
      const at = await pov(page);
      assert.ok(Math.abs(at.lat - sat.lat) < 1.5 && Math.abs(at.lng - sat.lng) < 1.5, `${query}: ${JSON.stringify([at, sat])}`);
    }
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
});
