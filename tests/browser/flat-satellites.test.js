'use strict';
// Satellites on the flat map in Chromium against the host test build: a dot at each
// satellite's projected place, large enough to find, the stations named, the chosen one
// ringed, and its card and orbit let go with its layer.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openFlat } = require('./flat-world');

const OUT = path.join(ROOT, 'tests', 'out');
const STORE = { 'vt.fbase': 'dark', 'vt.layers.v1': JSON.stringify({ on: ['stations'], op: {} }) };

// Where station k is drawn now and the canvas pixels at offsets (CSS pixels) from that
// place, read in one go so that no tick moves it in between.
function stationPixels(page, k, offsets) {
  return page.evaluate(([n, offs]) => {
    const p = VT.flat.page, m = p.map, s = p.engine.data.stations[n];
    const e = p.drawn().find((d) => d[3] === s);
    const at = VT.flat.fwd(VT.flat.derive(m.V, m.W, m.H), s.lng, s.lat);
    const g = document.getElementById('flat').getContext('2d');
    const px = offs.map(([dx, dy]) => Array.from(g.getImageData(Math.floor((e[0] + dx) * m.dpr), Math.floor((e[1] + dy) * m.dpr), 1, 1).data));
    const box = document.getElementById('flat').getBoundingClientRect();
    return { name: s.name, drawn: [e[0], e[1], e[2]], at, px, page: [e[0] + box.left, e[1] + box.top] };
  }, [k, offsets]);
}

const white = ([r, g, b]) => Math.min(r, g, b) > 200;
const yellow = ([r, g, b]) => r > 200 && g > 170 && b < 140;

describe('flat map satellites', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('draws each station as a findable dot at its projected place, named beside it', async () => {
    const { page } = await openFlat(world, { store: STORE });
    await page.waitForFunction(() => VT.flat.page.drawn().length === 2);
    await page.screenshot({ path: path.join(OUT, 'flat-stations.png') });
    for (const k of [0, 1]) {
      const s = await stationPixels(page, k, [[0, 0], [2, 0], [0, -2], [-2, 0], [7, 0]]);
      assert.ok(Math.hypot(s.drawn[0] - s.at[0], s.drawn[1] - s.at[1]) < 1e-6, `station ${k} drawn at its place`);
      assert.ok(s.drawn[2] >= 3, `station ${k} dot radius ${s.drawn[2]}`);
      assert.deepStrictEqual(s.px.slice(0, 4).map(white), [true, true, true, true], `station ${k} dot across: ${JSON.stringify(s.px)}`);
      assert.strictEqual(white(s.px[4]), false, `station ${k} dot is no larger than asked`);
    }
    const names = await page.evaluate(() => VT.flat.page.state().names);
    assert.deepStrictEqual(names.slice().sort(), ['FIXSAT STATIONS 1', 'FIXSAT STATIONS 2']);
    assert.deepStrictEqual(page.errors, []);
  });

  it('rings the station clicked, and lets it, its card and its orbit go with its layer', async () => {
    const { page } = await openFlat(world, { store: STORE });
    await page.waitForFunction(() => VT.flat.page.drawn().length === 2);
    // The layer panel folded away: where the station stands depends on the hour, and the
    // panel covers the map's left part.
    await page.click('#lpbtn');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('lp')).visibility === 'hidden');
    const s = await stationPixels(page, 0, []);
    assert.strictEqual(await page.evaluate(([x, y]) => document.elementFromPoint(x + 2, y + 1).id, s.page), 'flat',
      `nothing lies over the station at ${s.page}`);
    await page.mouse.click(s.page[0] + 2, s.page[1] + 1);
    await page.waitForFunction(() => !document.getElementById('card').hidden);
    assert.match(await page.$eval('#card', (c) => c.textContent), new RegExp(`${s.name}(?!\\d)`));
    await page.click('#card .acts button:text-is("Show its orbit")');
    await page.waitForFunction(() => (VT.flat.page.state().track || []).length > 50);
    assert.strictEqual(await page.evaluate(() => VT.flat.page.state().ringed.name), s.name);
    const ring = await stationPixels(page, 0, [[10, 0], [-10, 0], [0, 10], [0, -10]]);
    assert.ok(ring.px.some(yellow), `the ring around the station: ${JSON.stringify(ring.px)}`);
    await page.click('#lpbtn');
    await page.click('#lp input[data-id="stations"]');
    await page.waitForFunction(() => document.getElementById('card').hidden);
    const st = await page.evaluate(() => VT.flat.page.state());
    assert.deepStrictEqual([st.ringed, st.track.length], [null, 0], 'nothing chosen and no orbit once the layer is off');
    assert.deepStrictEqual(page.errors, []);
  });
});
