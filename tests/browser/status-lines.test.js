// Status lines in Chromium against the host test build: a stale copy says how old it
// is, a never-cached failing source and an answer that is not its format say so in
// words, the navigation layer names a failed group and fails when all do, every
// kind of time in its one form, and the bell atlas offline loads by itself when
// the connection is back. Proxy answers carrying the cache headers come from
// routes on proxy.php.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openCorePage } = require('./core-ui-page');

const BODIES = path.join(ROOT, 'tests', 'fixture', 'bodies');
const body = (file) => fs.readFileSync(path.join(BODIES, file));
const HOST_502 = 'The source did not answer. Try again in a minute.\n';

// navigator.onLine as the test sets it (a private network namespace has no network
// of its own, so the browser's own answer there would be "offline").
function pinOnline() {
  window.__online = true;
  Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => window.__online });
}

// The engine and panel on a bare page, with a view that records what it is handed.
function startEngine(on) {
  localStorage.setItem('vt.layers.v1', JSON.stringify({ on, op: {} }));
  window.handed = {};
  const view = {
    raster() {}, clear(id) { delete handed[id]; }, opacity() {},
    points(id, list) { handed[id] = list.length; },
    bounds() { return { s: 40, n: 50, w: -10, e: 10, span: 20 }; },
    center() { return { lat: 45, lng: 0 }; },
  };
  window.eng = VT.engine(view);
  VT.panel(document.getElementById('lp'), window.eng);
  window.eng.start();
}

async function openEngine(world, on, opts = {}) {
  const page = await openCorePage(world, { body: '<aside id="lp" class="lp"></aside>', init: pinOnline, ...opts });
  await page.evaluate(startEngine, on);
  return page;
}

// The status line of a layer once it is no longer loading: [text, class].
async function settled(page, id) {
  await page.waitForFunction((i) => {
    const el = document.querySelector(`[data-st="${i}"]`);
    return el && /\bst (ok|warn|hint|err)\b/.test(el.className);
  }, id);
  return page.$eval(`[data-st="${id}"]`, (el) => [el.textContent, el.className]);
}

function fulfilProxy(page, key, answer) {
  return page.route((url) => url.pathname.endsWith('/proxy.php') && url.searchParams.get('k') === key, answer);
}

describe('status lines in the browser', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('a stale copy from the host says how old it is; a fresh one needs no note', async () => {
    const page = await openEngine(world, ['mil', 'quakeday'], {
      before: async (p) => {
        await fulfilProxy(p, 'adsbmil', (route) => route.fulfill({ status: 200, body: body('v2/mil.json'),
          headers: { 'Content-Type': 'application/json', 'Cache-Status': 'vantorel; fwd=stale; fwd-status=503; ttl=-720', Age: '840' } }));
        await fulfilProxy(p, 'usgs', (route) => route.fulfill({ status: 200, body: body('earthquakes/feed/v1.0/summary/all_day.geojson'),
          headers: { 'Content-Type': 'application/json', 'Cache-Status': 'vantorel; hit; ttl=30', Age: '60' } }));
      },
    });
    try {
      const [mil, cls] = await settled(page, 'mil');
      assert.match(mil, /^\d+ shown · copy from 14 min ago, source not answering$/);
      assert.strictEqual(cls, 'st warn', 'an old copy is a warning');
      assert.strictEqual(Number(mil.split(' ')[0]), await page.evaluate(() => handed.mil), 'the count is what was drawn');
      assert.match((await settled(page, 'quakeday'))[0], /^\d+ shown$/);
      assert.deepStrictEqual(page.errors, []);
    } finally { await page.close(); }
  });

  it('a failing source never cached says so in words; a web page instead of a list is a failure', async () => {
    await world.control('path=/kiwisdr_com.js&status=503');
    await world.control('path=/access/homr/file/nexrad-stations.txt&type=text/html&body=' +
      encodeURIComponent('<!DOCTYPE html><html><body><h1>Down for maintenance</h1></body></html>'));
    const page = await openEngine(world, ['kiwi', 'nexradsites']);
    try {
      assert.deepStrictEqual(await settled(page, 'kiwi'), ['The source did not answer. Try again in a minute. (HTTP 502)', 'st err']);
      assert.deepStrictEqual(await settled(page, 'nexradsites'),
        ['The source sent something unreadable. Try again later. (radar site table expected, a web page came)', 'st err']);
      assert.deepStrictEqual(await page.evaluate(() => handed), {});
    } finally {
      await page.close();
      await world.control('path=/kiwisdr_com.js');
      await world.control('path=/access/homr/file/nexrad-stations.txt');
    }
  });

  it('offline, or with the local program gone, the words say so', async () => {
    const page = await openEngine(world, []);
    try {
      await page.route((url) => url.pathname.endsWith('/proxy.php'), (route) => route.abort('connectionrefused'));
      await page.route((url) => url.pathname === '/ping', (route) => route.abort('connectionrefused'));
      await page.check('[data-id="buoys"]');
      assert.deepStrictEqual(await settled(page, 'buoys'),
        ['Vantorel is not running. Start it again, then reload this page. (Failed to fetch)', 'st err']);
      await page.evaluate(() => { window.__online = false; });
      await page.uncheck('[data-id="buoys"]');
      await page.check('[data-id="buoys"]');
      assert.deepStrictEqual(await settled(page, 'buoys'),
        ['You are offline. This loads when the connection is back. (Failed to fetch)', 'st err']);
      // Back online: the failed layer loads again by itself.
      await page.unrouteAll();
      await page.evaluate(() => { window.__online = true; dispatchEvent(new Event('online')); });
      assert.match((await settled(page, 'buoys'))[0], /^\d+ shown$/);
    } finally { await page.close(); }
  });

  it('the navigation layer names a group that fails, and fails when all four do', async () => {
    const failing = new Set(['glo-ops']);
    const page = await openEngine(world, ['gnss'], {
      before: (p) => fulfilProxy(p, 'celestrak', (route) => {
        const g = new URL(route.request().url()).searchParams.get('g');
        if (!failing.has(g)) return route.fallback();
        return route.fulfill({ status: 502, contentType: 'text/plain', body: HOST_502 });
      }),
    });
    try {
      const [some, cls] = await settled(page, 'gnss');
      assert.match(some, /^\d+ shown · GLONASS not answering$/);
      assert.strictEqual(cls, 'st warn', 'a part missing is a warning');
      assert.ok(await page.evaluate(() => handed.gnss) > 0);
      for (const g of ['gps-ops', 'galileo', 'beidou']) failing.add(g);
      await page.evaluate(() => eng.reloadAll());
      assert.deepStrictEqual(await settled(page, 'gnss'), ['The source did not answer. Try again in a minute. (HTTP 502)', 'st err']);
      assert.deepStrictEqual(await page.evaluate(() => handed), {}, 'nothing drawn, not "0 shown"');
    } finally { await page.close(); }
  });

  it('every picture layer tells its time in the one form', async () => {
    const png = body('v2/radar/tile.png');
    const page = await openEngine(world, ['rain', 'nexrad', 'term', 'aurora', 'night', 'sst'], {
      context: { timezoneId: 'UTC' },
      before: async (p) => {
        await p.clock.setFixedTime(new Date('2026-12-21T12:22:00Z'));
        await p.route(/^https:\/\/gibs\.earthdata\.nasa\.gov\//, (route) => route.fulfill({ status: 200, contentType: 'image/png', body: png,
          headers: { 'Access-Control-Allow-Origin': '*' } }));
      },
    });
    try {
      const got = {};
      for (const id of ['rain', 'nexrad', 'term', 'aurora', 'night', 'sst']) got[id] = (await settled(page, id))[0];
      assert.deepStrictEqual(got, {
        rain: 'updated 21 Dec 2025 12:00',    // the fixture's radar frame is a year old
        nexrad: 'updated 12:20',               // its 5-minute span
        term: 'updated now',
        aurora: 'forecast for 12:30',
        night: 'yearly composite',             // a composite of a year's nights, not a picture of its time
        sst: 'updated 20 Dec',                 // yesterday's picture
      });
    } finally { await page.close(); }
  });
});

describe('bell atlas offline', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('says the inventory could not be fetched, then loads it when the connection is back', async () => {
    const page = await world.page();
    try {
      await page.addInitScript(pinOnline);
      await page.addInitScript(() => { window.__online = false; });
      await page.route((url) => url.pathname.endsWith('/bells.php'), (route) => route.abort('internetdisconnected'));
      await page.goto(`${world.base}bells.html`);
      await page.waitForFunction(() => /could not be fetched/.test(document.getElementById('bstat').textContent));
      assert.strictEqual(await page.textContent('#bstat'), 'The bell tower inventory could not be fetched. ' +
        'It loads here by itself when the connection is back.You are offline. This loads when the connection is back. (Failed to fetch)');
      await page.unrouteAll();
      await page.evaluate(() => { window.__online = true; dispatchEvent(new Event('online')); });
      await page.waitForFunction(() => /bell towers on record/.test(document.getElementById('bstat').textContent));
      assert.ok(await page.evaluate(() => VT.atlas.page.state.rows.length > 0));
      assert.deepStrictEqual(page.errors, []);
    } finally { await page.close(); }
  });
});
