'use strict';
// Every date and time a page shows, in the status lines' one form and the user's zone:
// a layer's status line, the time bar at an instant, a quake's card (with the zone) and
// the bell atlas's build date. The browser stands in a zone off UTC (UTC+05:30) with its
// clock pinned, so local and UTC days and hours differ; nothing reads in a locale's own
// form ("12/21/2026", "4:24:21 PM").
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { routes, rainFixture, rainIndex } = require('./clock-world');
const { exposeInternals } = require('./core-internals');

const ZONE = { timezoneId: 'Asia/Kolkata' };
const NOW = Date.parse('2026-12-21T10:55:00Z');          // 16:25 in the browser's zone
const LOCALE_FORMS = /\d{1,2}\/\d{1,2}\/\d{2,4}|\d:\d{2}:\d{2}|\d\s?[AP]M\b/;
const QUAKES = fs.readFileSync(path.join(ROOT, 'tests', 'fixture', 'bodies', 'earthquakes', 'feed', 'v1.0', 'summary',
  'all_day.geojson'), 'utf8');

async function openPinned(world, file, store) {
  const page = await world.page({ viewport: { width: 1600, height: 900 }, context: ZONE });
  await routes(page.context());
  await page.context().route(/^https:\/\/api\.rainviewer\.com\//, (route) => route.fulfill({ status: 200,
    contentType: 'application/json', headers: { 'Access-Control-Allow-Origin': '*' }, body: JSON.stringify(rainIndex(NOW)) }));
  // Inside the program the index comes through the host, from the fixture.
  await rainFixture(world, rainIndex(NOW));
  await page.clock.setFixedTime(NOW);
  if (store) await page.addInitScript((s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, store);
  await page.goto(world.base + file);
  return page;
}

const textOf = (page, sel) => page.$eval(sel, (el) => el.textContent);

describe('one date and time form on every page', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('the map page: status line, time bar and a quake card', async () => {
    const page = await openPinned(world, 'flat.html', { 'vt.layers.v1': JSON.stringify({ on: ['rain'], op: {} }) });
    await page.waitForFunction(() => /^updated/.test((document.querySelector('[data-st="rain"]') || {}).textContent || ''),
      null, { timeout: 60000 });
    // The newest frame, 10:50 UTC, at the local time of day.
    assert.strictEqual(await textOf(page, '[data-st="rain"]'), 'updated 16:20');

    // A day back: the time bar names the local date and time.
    await page.click('[data-tb="dback"]');
    assert.strictEqual(await page.$eval('#tb-at', (el) => el.firstChild.textContent), '20 Dec 16:20');
    await page.click('[data-tb="live"]');

    // A quake of 2025-12-21T11:20Z on its card: always the date, and the zone.
    await exposeInternals(page);
    await page.evaluate((body) => VT.card(coreInternals.readQuakes(JSON.parse(body))[0]), QUAKES);
    const card = await textOf(page, '#card');
    assert.match(card, /21 Dec 2025 16:50 UTC\+5:30/);
    assert.doesNotMatch(card, LOCALE_FORMS);
    assert.doesNotMatch(await textOf(page, 'main'), LOCALE_FORMS);
  });

  it('the bell atlas: the inventory\'s build date, local', async () => {
    const page = await openPinned(world, 'bells.html');
    await page.waitForFunction(() => /Inventory built/.test(document.getElementById('bstat').textContent));
    // Built 2025-12-17T19:33:20Z, the 18th in this zone.
    assert.match(await textOf(page, '#bstat small'), /^Inventory built 18 Dec 2025 from /);
    assert.doesNotMatch(await textOf(page, '#bside'), LOCALE_FORMS);
  });
});
