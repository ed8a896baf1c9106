'use strict';
// The globe's markers in Chromium (WebGL through SwiftShader) against the host test build:
// satellites kept drawn and moved in place by the tick, picking at any count, buffers freed.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openGlobe, settle, waitStatus, frames, markersRedrawn, screenOf, pixelsAround, NONE } = require('./globe-page');
const { shellTle } = require('../fixture/web/globe/sats');

const OUT = path.join(ROOT, 'tests', 'out');
const DARK = (on) => ({ 'vt.base': 'dark', 'vt.layers.v1': JSON.stringify({ on, op: {} }) });

// What the scene holds for one layer: instance count, positions, renderer memory, GL buffers.
function sceneOf(page, id) {
  return page.evaluate((i) => {
    const L = VT.globe.markers.layers.get(i);
    const m = VT.globe.globe.renderer().info.memory;
    const pos = [];
    if (L && L.mesh) for (let k = 0; k < L.mesh.count; k++) pos.push([...L.te.slice(k * 16 + 12, k * 16 + 15)]);
    return { count: L && L.mesh ? L.mesh.count : 0, drawn: VT.globe.markers.drawn().length, pos,
      geometries: m.geometries, textures: m.textures, buffers: window.glBuffers() };
  }, id);
}

// Count satellite ticks (every position update of any list) as window.ticks.
function countTicks(page) {
  return page.evaluate(() => {
    window.ticks = 0;
    const move = VT.satMove;
    VT.satMove = function () { window.ticks++; return move.apply(this, arguments); };
  });
}

async function waitTicks(page, n) {
  await settle(page, (k) => window.ticks >= k, n);
  // The tick's redraw comes a little later; let it reach the screen.
  await markersRedrawn(page);
  await frames(page);
}

async function cardText(page) {
  await settle(page, () => !document.getElementById('card').hidden);
  return page.$eval('#card', (c) => (c.hidden ? null : c.textContent));
}

describe('globe markers', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('keeps a small satellite layer drawn and moving tick after tick, with no new geometry or buffer', async () => {
    const { page } = await openGlobe(world, { store: DARK(['stations']) });
    await waitStatus(page, 'stations', /^2 shown$/);
    await settle(page, () => VT.globe.markers.drawn().length === 2);
    await countTicks(page);
    await waitTicks(page, 1);
    const first = await sceneOf(page, 'stations');
    await page.evaluate(() => {
      const L = VT.globe.markers.layers.get('stations');
      window.heldLayer = { mesh: L.mesh, te: L.te, colours: L.mesh.instanceColor };
    });
    await waitTicks(page, 4);
    const later = await sceneOf(page, 'stations');
    assert.ok(await page.evaluate(() => {
      const L = VT.globe.markers.layers.get('stations'), held = window.heldLayer;
      return L.mesh === held.mesh && L.te === held.te && L.mesh.instanceColor === held.colours;
    }), 'the ticks moved the same mesh and its same buffers, made nothing anew');
    assert.deepStrictEqual([later.count, later.drawn], [2, 2], 'both satellites still drawn');
    for (let k = 0; k < 2; k++) assert.notDeepStrictEqual(later.pos[k], first.pos[k], `satellite ${k} moved`);
    assert.deepStrictEqual([later.geometries, later.textures, later.buffers], [first.geometries, first.textures, first.buffers],
      'the ticks made no geometry, texture or GL buffer');

    // Each satellite shows on screen where the scene puts it: a white column seen end-on.
    for (let k = 0; k < 2; k++) {
      const sat = await page.evaluate((i) => {
        const s = VT.globe.engine.data.stations[i];
        VT.globe.globe.pointOfView({ lat: s.lat, lng: s.lng, altitude: 1.5 }, 0);
        return { lat: s.lat, lng: s.lng, alt: s.alt };
      }, k);
      await frames(page);
      const shot = await page.screenshot({ path: path.join(OUT, `globe-station-${k}.png`) });
      const at = await screenOf(page, sat.lat, sat.lng, 0.004 + sat.alt);
      const [px] = await pixelsAround(page, shot, [at], 4);
      assert.ok(px.some(([r, g, b]) => Math.min(r, g, b) > 150), `satellite ${k} drawn at ${at.x.toFixed(0)}, ${at.y.toFixed(0)}`);
    }
    assert.deepStrictEqual(page.errors, []);
  });

  it('opens the card of the marker clicked in a 9,000-marker layer, and of a small one clicked 5 px beside it', async () => {
    const { page } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'dark' }, NONE) });
    await page.evaluate(() => {
      const many = [];
      // A 90 × 100 grid of small markers, 0.5° apart, around the start view's centre.
      for (let i = 0; i < 9000; i++) {
        many.push({ lat: 38 + (Math.floor(i / 100) - 45) * 0.5, lng: -40 + (i % 100 - 50) * 0.5, name: 'grid ' + i, color: '#9ad7ff', size: 0.3 });
      }
      VT.view.points('grid', many);
    });
    await settle(page, () => VT.globe.markers.drawn().length === 9000);
    await frames(page);
    for (const i of [4550, 4551, 3333]) {
      const d = await page.evaluate((k) => VT.globe.markers.drawn()[k], i);
      const at = await screenOf(page, d.lat, d.lng, 0.004);
      await page.mouse.click(at.x, at.y);
      assert.match(await cardText(page) || '', new RegExp(`grid ${i}(?!\\d)`), `marker ${i}`);
      await page.evaluate(() => VT.card());
    }

    // One small marker alone: 5 px beside it still hits it, 9 px away does not.
    await page.evaluate(() => { VT.view.clear('grid'); VT.view.points('one', [{ lat: 38, lng: -40, name: 'Lone', color: '#ffffff', size: 0.3 }]); });
    await settle(page, () => VT.globe.markers.drawn().length === 1);
    await frames(page);
    const at = await screenOf(page, 38, -40, 0.004);
    await page.mouse.click(at.x + 9, at.y);
    await frames(page, 2);  // a click is picked as the button comes up; a frame later any card is drawn
    assert.strictEqual(await page.$eval('#card', (c) => c.hidden), true, '9 px away');
    await page.mouse.click(at.x + 5, at.y);
    assert.match(await cardText(page) || '', /Lone/);
    assert.deepStrictEqual(page.errors, []);
  });

  it('opens a satellite\'s card and its orbit from a Starlink-sized layer', async () => {
    const { page } = await openGlobe(world, { store: DARK(['starlink']), tle: shellTle(9000) });
    await waitStatus(page, 'starlink', /^9,000 shown$/);
    await settle(page, () => VT.globe.markers.drawn().length === 9000);
    await frames(page);
    // Look straight down on one satellite: its column is seen end-on at the centre of the view.
    const target = await page.evaluate(() => {
      const s = VT.globe.engine.data.starlink[4321];
      VT.globe.globe.pointOfView({ lat: s.lat, lng: s.lng, altitude: 1 }, 0);
      return { name: s.name, lat: s.lat, lng: s.lng, alt: s.alt };
    });
    await frames(page);
    const at = await screenOf(page, target.lat, target.lng, 0.004 + target.alt);
    await page.mouse.click(at.x, at.y);
    assert.match(await cardText(page) || '', new RegExp(`${target.name}(?!\\d)`));
    await page.click('#card .acts button:text-is("Show its orbit")');
    await settle(page, () => VT.globe.globe.pathsData().length === 1);
    assert.strictEqual(await page.evaluate(() => VT.globe.globe.pathsData()[0].p.length), 101);
    await page.screenshot({ path: path.join(OUT, 'globe-starlink-orbit.png') });
    assert.deepStrictEqual(page.errors, []);
  });

  it('reuses a layer\'s buffers on a refresh that fits, and frees them when the layer is cleared', async () => {
    const { page } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'dark' }, NONE) });
    const put = (n, seed) => page.evaluate(([k, s]) => {
      const list = [];
      for (let i = 0; i < k; i++) list.push({ lat: (i * 0.618034 * 180 + s) % 180 - 90, lng: (i * 137.5 + s) % 360 - 180, name: 'm' + i, color: '#ff3030' });
      VT.view.points('many', list);
    }, [n, seed]);
    // Another layer first, so that the column geometry shared by all layers is in place.
    await page.evaluate(() => VT.view.points('other', [{ lat: 0, lng: 0, name: 'other', color: '#ffffff' }]));
    await settle(page, () => VT.globe.markers.drawn().length === 1);
    await frames(page);
    const bare = await sceneOf(page, 'many');
    await put(9000, 1);
    await settle(page, () => VT.globe.markers.drawn().length === 9001);
    await frames(page);
    const drawn = await sceneOf(page, 'many');
    assert.strictEqual(drawn.buffers - bare.buffers, 2, 'the layer\'s instance positions and colours');
    for (const [n, seed] of [[8000, 2], [9000, 3]]) {
      await put(n, seed);
      await settle(page, (k) => VT.globe.markers.drawn().length === k + 1, n);
      await frames(page);
      const again = await sceneOf(page, 'many');
      assert.strictEqual(again.count, n);
      assert.deepStrictEqual([again.buffers, again.geometries], [drawn.buffers, drawn.geometries], `refresh with ${n}`);
    }
    await page.evaluate(() => VT.view.clear('many'));
    await settle(page, () => !VT.globe.markers.layers.has('many'));
    await frames(page);
    const cleared = await sceneOf(page, 'many');
    assert.strictEqual(cleared.drawn, 1);
    assert.strictEqual(cleared.buffers, bare.buffers, 'the cleared layer\'s buffers are deleted');
    assert.deepStrictEqual(page.errors, []);
  });
});
