'use strict';
// The point layers' lists and filters, the legends, the aircraft arrows with trails and
// the quakes' sizes, in Chromium against the host test build with small hand-made quake
// and aircraft answers (point-world.js): a list's order and a filter's effect on the
// map, the status line and the address (and the address read back on a fresh page);
// entries reached by keyboard open their cards; legends on the map while their layer is
// on; arrows turned by heading with a trail after three refreshes; quakes on the globe
// as large as on the flat map; the flat map's search field.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openGlobe, settle, waitStatus } = require('./globe-page');
const { openFlat } = require('./flat-world');
const { routePoints, QUAKES } = require('./point-world');

const STORE = { 'vt.layers.v1': JSON.stringify({ on: ['quakeday', 'planes', 'sst'], op: {} }) };

const entries = (page, id) => page.$$eval(`#pl-${id} .pl-items button`, (bs) => bs.map((b) => b.childNodes[0].textContent.trim()));
const drawnNames = (page, id) => page.evaluate((i) => (VT.globe ? VT.globe.markers.layers.get(i).list : VT.flat.page.pts.get(i))
  .map((d) => d.name), id);

describe('lists, filters and legends on the maps', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  for (const [view, open] of [['globe', openGlobe], ['flat map', openFlat]]) {
    it(`${view}: a list's order, a filter on the map, in the status line and the address, and back from the address`, async () => {
      const { page } = await open(world, { store: STORE, before: (p) => routePoints(p) });
      await waitStatus(page, 'quakeday', /^5 shown/);
      await page.click('[data-pl-open="quakeday"]');
      assert.deepStrictEqual(await entries(page, 'quakeday'),
        ['M2.2 Near Hill', 'M4.6 Middle Ridge', 'M4.1 Far Trench', 'M3.0 Quiet Bay', 'M6.3 Off the coast of Nowhere'], 'newest first');
      await page.selectOption('[data-pl-sort="quakeday"]', 'mag');
      assert.deepStrictEqual((await entries(page, 'quakeday'))[0], 'M6.3 Off the coast of Nowhere', 'largest first');

      await page.selectOption('#pl-quakeday [data-pl-f="mag"]', '4');
      await waitStatus(page, 'quakeday', /^3 of 5 shown · M ≥ 4$/);
      await settle(page, () => (VT.globe ? VT.globe.markers.layers.get('quakeday').list : VT.flat.page.pts.get('quakeday')).length === 3);
      assert.deepStrictEqual((await drawnNames(page, 'quakeday')).sort(),
        ['M4.1 Far Trench', 'M4.6 Middle Ridge', 'M6.3 Off the coast of Nowhere'], 'the map shows what the filter keeps');
      assert.deepStrictEqual(await entries(page, 'quakeday'),
        ['M6.3 Off the coast of Nowhere', 'M4.6 Middle Ridge', 'M4.1 Far Trench'], 'the list too, in its order');
      await page.selectOption('#pl-quakeday [data-pl-f="age"]', '6');
      await waitStatus(page, 'quakeday', /^2 of 5 shown · M ≥ 4 · last 6 hours$/);
      await settle(page, () => /f=quakeday\.mag:4,quakeday\.age:6/.test(location.search));
      const address = await page.evaluate(() => location.pathname + location.search);
      assert.match(address, /[?&]f=quakeday\.mag:4,quakeday\.age:6(&|$)/);

      // A fresh page from the address: the same filters, on the map and in the list.
      const again = (await open(world, { before: (p) => routePoints(p), search: address.slice(address.indexOf('?')) })).page;
      await waitStatus(again, 'quakeday', /^2 of 5 shown · M ≥ 4 · last 6 hours$/);
      await again.click('[data-pl-open="quakeday"]');
      assert.strictEqual(await again.$eval('#pl-quakeday [data-pl-f="mag"]', (s) => s.value), '4');
      assert.deepStrictEqual(await entries(again, 'quakeday'), ['M4.6 Middle Ridge', 'M4.1 Far Trench']);
      assert.deepStrictEqual([...page.errors, ...again.errors].map(String), []);
      await again.close();
      await page.close();
    });
  }

  it('globe: keyboard reaches a marker through its list, opens its card and flies to it', async () => {
    const { page } = await openGlobe(world, { store: STORE, before: (p) => routePoints(p) });
    await waitStatus(page, 'planes', /^4 shown/);
    await page.focus('[data-pl-open="planes"]');
    await page.keyboard.press('Enter');
    assert.deepStrictEqual(await entries(page, 'planes'), ['DLH4', 'RCH101', 'C172', 'N123'], 'highest first');
    assert.match(await page.$eval('#pl-planes .pl-items button', (b) => b.textContent), /^DLH4 38,000 ft · 452 kt$/);
    await page.focus('#pl-planes [data-pl-f="mil"]');
    await page.keyboard.press('Space');
    await waitStatus(page, 'planes', /^1 of 4 shown · military only$/);
    assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute('data-pl-f')), 'mil',
      'the focus stays on the filter the key chose in');
    await page.focus('#pl-planes .pl-items button');
    // A refresh redraws the list: the focus stays on the same aircraft.
    const before = await page.evaluate(() => VT.globe.engine.data.planes);
    await page.evaluate(() => VT.globe.engine.toggle('planes', true));
    await settle(page, (old) => VT.globe.engine.data.planes[1].lat !== old[1].lat, before);
    await page.waitForFunction(() => /^RCH101/.test(document.activeElement.textContent));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('card').hidden);
    assert.match(await page.$eval('#card', (c) => c.textContent), /RCH101/);
    await settle(page, () => Math.abs(VT.globe.globe.pointOfView().lat - 40) < 1);
    assert.ok(Math.abs((await page.evaluate(() => VT.globe.globe.pointOfView())).lat - 40) < 1, 'flown to it');
    await page.close();
  });

  it('a legend on the map and in the panel while its layer is on, none once it is off', async () => {
    const { page } = await openGlobe(world, { store: STORE, before: (p) => routePoints(p) });
    const shown = () => page.$$eval('#maplg:not([hidden]) .lg:not([hidden]) .lg-t', (ts) => ts.map((t) => t.textContent));
    assert.deepStrictEqual(await shown(), ['Sea surface temperature °C']);
    assert.deepStrictEqual(await page.$$eval('#maplg .lg[data-lg="sst"] .lg-v span', (s) => s.map((x) => x.textContent)),
      await page.evaluate(() => VT.byId.sst.legend.ticks.map(String)));
    await page.click('#lp input[data-id="sst"]');
    assert.deepStrictEqual(await shown(), []);
    assert.strictEqual(await page.isHidden('#lp .lg[data-lg="sst"]'), true);
    await page.click('#lp input[data-id="rain"]');
    assert.deepStrictEqual(await shown(), ['Radar reflectivity dBZ']);
    await page.close();
  });

  it('aircraft: arrows turned by heading, a trail after three refreshes, on both maps', async () => {
    for (const [open, engine] of [[openGlobe, 'VT.globe.engine'], [openFlat, 'VT.flat.page.engine']]) {
      const { page } = await open(world, { store: STORE, before: (p) => routePoints(p) });
      await waitStatus(page, 'planes', /^4 shown/);
      for (let i = 0; i < 3; i++) {
        const n = i + 2;
        await page.evaluate((e) => eval(e).toggle('planes', true), engine); // eslint-disable-line no-eval
        await settle(page, ([e, k]) => eval(e).data.planes && eval(e).data.planes[0].trail.length === k - 1, [engine, n]); // eslint-disable-line no-eval
      }
      // The layer's own refresh (every 20 s) may add a load of its own: a trail holds at
      // least the three refreshes, and as many for every aircraft.
      const got = await page.evaluate((e) => eval(e).data.planes.map((d) => [d.name, d.trail.length, d.track]), engine); // eslint-disable-line no-eval
      assert.deepStrictEqual(got.map(([name, , track]) => [name, track]), [['DLH4', 90], ['RCH101', 0], ['N123', 200], ['C172', 315]]);
      const lengths = new Set(got.map((g) => g[1]));
      assert.ok(lengths.size === 1 && [...lengths][0] >= 3, `trails of ${got.map((g) => g[1])} positions`);
      if (engine.startsWith('VT.flat')) {
        // On the classic North Pole map an aircraft heading north points at the pole.
        const turns = await page.evaluate(() => {
          const p = VT.flat.page, F = VT.flat.derive(p.map.V, p.map.W, p.map.H);
          return p.pts.get('planes').map((d) => VT.flat.screenHeading(F, d));
        });
        const c = await page.evaluate(() => {
          const p = VT.flat.page, F = VT.flat.derive(p.map.V, p.map.W, p.map.H);
          const d = p.pts.get('planes')[1], s = VT.flat.fwd(F, d.lng, d.lat);
          return Math.atan2(F.cx - s[0], s[1] - F.cy);
        });
        assert.ok(Math.abs(Math.atan2(Math.sin(turns[1] - c), Math.cos(turns[1] - c))) < 0.05, 'heading north points at the pole');
        assert.ok(turns.every(Number.isFinite));
      } else {
        // The markers redraw a moment after the data: wait for the trails of the last refresh.
        // One segment for each earlier position of the records drawn, two points each.
        await settle(page, () => {
          const L = VT.globe.markers.layers.get('planes');
          const earlier = L && L.list ? L.list.reduce((n, d) => n + (d.trail || []).length, 0) : 0;
          return L.trail && earlier >= 12 && L.trail.geometry.attributes.position.count === 2 * earlier;
        });
        const dirs = await page.evaluate(() => {
          const L = VT.globe.markers.layers.get('planes');
          return [L.dots, [...L.sz.slice(0, 4)]];
        });
        assert.deepStrictEqual(dirs, [true, [16, 16, 16, 16]], 'arrows of their own size');
      }
      assert.deepStrictEqual(page.errors.map(String), []);
      await page.close();
    }
  });

  it('quakes on the globe are sized by magnitude as on the flat map', async () => {
    const { page } = await openGlobe(world, { store: STORE, before: (p) => routePoints(p) });
    await waitStatus(page, 'quakeday', /^5 shown/);
    await settle(page, () => { const L = VT.globe.markers.layers.get('quakeday'); return L && L.sz; });
    const got = await page.evaluate(() => {
      const L = VT.globe.markers.layers.get('quakeday');
      return L.list.map((d, i) => [d.mag, L.sz[i], 2 * VT.dotRadius(d.size, 1)]);
    });
    for (const [mag, sz, flat] of got) assert.ok(Math.abs(sz - flat) < 1e-4, `M${mag}: ${sz} px across, the flat map's ${flat}`);
    const byMag = got.slice().sort((a, b) => a[0] - b[0]).map((g) => g[1]);
    assert.deepStrictEqual(byMag, byMag.slice().sort((a, b) => a - b), 'larger quakes larger');
    assert.ok(byMag[byMag.length - 1] >= 2.5 * byMag[0], `M6.3 at ${byMag[byMag.length - 1]} px against M2.2 at ${byMag[0]} px`);
    assert.strictEqual(QUAKES.length, got.length);
    await page.close();
  });

  it('flat map: the search field finds what the layers hold as the user types and centres the map on it', async () => {
    const { page } = await openFlat(world, { store: STORE, before: (p) => routePoints(p) });
    await waitStatus(page, 'planes', /^4 shown/);
    await page.locator('#find input').pressSequentially('rch');
    await page.waitForSelector('#findres:not([hidden]) button');
    assert.deepStrictEqual(await page.$$eval('#findres .find-h, #findres button', (els) => els.map((e) => e.textContent)),
      ['Aircraft', 'RCH101']);
    await page.click('#findres button');
    await page.waitForFunction(() => !document.getElementById('card').hidden);
    const V = await page.evaluate(() => VT.flat.page.map.V);
    const d = await page.evaluate(() => VT.flat.page.engine.data.planes[1]);
    assert.ok(Math.abs(V.lat0 - d.lat) < 1e-9 && Math.abs(V.lon0 - d.lng) < 1e-9 && V.k >= 6, JSON.stringify(V));
    await page.close();
  });
});
