'use strict';
// The globe's markers in Chromium (WebGL through SwiftShader) against the host test build:
// satellites drawn as dots at their heights and moved in place by the tick, stations named,
// picking at any count, the chosen satellite ringed and let go with its layer, buffers freed.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openGlobe, settle, waitStatus, frames, markersRedrawn, screenOf, pixelsAround, NONE } = require('./globe-page');
const { shellTle } = require('../fixture/web/globe/sats');

const OUT = path.join(ROOT, 'tests', 'out');
const DARK = (on) => ({ 'vt.base': 'dark', 'vt.layers.v1': JSON.stringify({ on, op: {} }) });

// What the scene holds for one layer: its kind, record count, positions (a dot, a column's
// foot), renderer memory, GL buffers.
function sceneOf(page, id) {
  return page.evaluate((i) => {
    const L = VT.globe.markers.layers.get(i);
    const m = VT.globe.globe.renderer().info.memory;
    const pos = [];
    const count = L && L.mesh ? (L.dots ? L.mesh.geometry.drawRange.count : L.mesh.count) : 0;
    for (let k = 0; k < count; k++) pos.push(L.dots ? [...L.pos.slice(k * 3, k * 3 + 3)] : [...L.te.slice(k * 16 + 12, k * 16 + 15)]);
    return { dots: !!(L && L.dots), count, drawn: VT.globe.markers.drawn().length, pos,
      geometries: m.geometries, textures: m.textures, buffers: window.glBuffers() };
  }, id);
}

// Look at record k of a layer from above the place lat, lng (degrees away: dLng), altitude
// alt; answers the record's place, height and colour.
async function lookAt(page, id, k, dLng, alt) {
  const sat = await page.evaluate(([i, n, d, a]) => {
    const s = VT.globe.engine.data[i][n];
    VT.globe.globe.pointOfView({ lat: s.lat, lng: s.lng + d, altitude: a }, 0);
    return { lat: s.lat, lng: s.lng, alt: s.alt, name: s.name };
  }, [id, k, dLng, alt]);
  await frames(page);
  return sat;
}

const bright = ([r, g, b]) => Math.max(r, g, b) > 100;
const yellow = ([r, g, b]) => r > 200 && g > 170 && b < 140;

// Count satellite ticks (every position update of any list, once its records are written) as window.ticks.
function countTicks(page) {
  return page.evaluate(() => {
    window.ticks = 0;
    const move = VT.orbits.move;
    VT.orbits.move = function (list, at, done) { return move.call(this, list, at, (scene) => { window.ticks++; done(scene); }); };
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
    assert.strictEqual(first.dots, true, 'a satellite layer is drawn as dots');
    await page.evaluate(() => {
      const L = VT.globe.markers.layers.get('stations');
      window.heldLayer = { mesh: L.mesh, pos: L.pos, colours: L.mesh.geometry.attributes.tint };
    });
    await waitTicks(page, 4);
    const later = await sceneOf(page, 'stations');
    assert.ok(await page.evaluate(() => {
      const L = VT.globe.markers.layers.get('stations'), held = window.heldLayer;
      return L.mesh === held.mesh && L.pos === held.pos && L.mesh.geometry.attributes.tint === held.colours;
    }), 'the ticks moved the same mesh and its same buffers, made nothing anew');
    assert.deepStrictEqual([later.count, later.drawn], [2, 2], 'both satellites still drawn');
    for (let k = 0; k < 2; k++) assert.notDeepStrictEqual(later.pos[k], first.pos[k], `satellite ${k} moved`);
    assert.deepStrictEqual([later.geometries, later.textures, later.buffers], [first.geometries, first.textures, first.buffers],
      'the ticks made no geometry, texture or GL buffer');

    // Each station shows on screen where the scene puts it, a white dot at its height, with
    // its name beside it.
    for (let k = 0; k < 2; k++) {
      const sat = await lookAt(page, 'stations', k, 0, 1.5);
      const shot = await page.screenshot({ path: path.join(OUT, `globe-station-${k}.png`) });
      const at = await screenOf(page, sat.lat, sat.lng, sat.alt);
      const [px] = await pixelsAround(page, shot, [at], 2);
      assert.ok(px.some(([r, g, b]) => Math.min(r, g, b) > 150), `satellite ${k} drawn at ${at.x.toFixed(0)}, ${at.y.toFixed(0)}`);
      await settle(page, (name) => VT.globe.markers.labels().some((l) => l[2] === name), sat.name);
      const label = await page.evaluate((name) => {
        const el = [...document.querySelectorAll('.gl-names > div')].find((e) => e.textContent === name);
        const r = el && el.getBoundingClientRect();
        return r ? { left: r.left, top: r.top, bottom: r.bottom } : null;
      }, sat.name);
      assert.ok(label, `the name of satellite ${k} is shown`);
      assert.ok(label.left > at.x && label.left - at.x < 20 && label.top < at.y && label.bottom > at.y,
        `the name stands just right of the dot: ${JSON.stringify(label)} against ${at.x.toFixed(0)}, ${at.y.toFixed(0)}`);
    }
    assert.deepStrictEqual(page.errors, []);
  });

  it('draws a navigation satellite as a dot at its height with nothing between it and the ground', async () => {
    const { page } = await openGlobe(world, { store: DARK(['gnss']) });
    await waitStatus(page, 'gnss', /^8 shown$/);
    await settle(page, () => VT.globe.markers.drawn().length === 8);
    await page.evaluate(() => VT.globe.globe.showAtmosphere(false));
    // Seen from 30 degrees of longitude aside, the satellite stands well apart from its ground point.
    const sat = await lookAt(page, 'gnss', 0, 30, 3);
    assert.ok(sat.alt > 0.5, `a navigation satellite stands high: ${sat.alt}`);
    const shot = await page.screenshot({ path: path.join(OUT, 'globe-gnss-dot.png') });
    const top = await screenOf(page, sat.lat, sat.lng, sat.alt);
    const foot = await screenOf(page, sat.lat, sat.lng, 0.004);
    const [at] = await pixelsAround(page, shot, [top], 1);
    assert.ok(at.some(([r, g, b]) => g > 200 && b > 170 && r < 180), `the GPS dot at ${top.x.toFixed(0)}, ${top.y.toFixed(0)}: ${JSON.stringify(at)}`);
    // Points along the line from the ground point to the satellite, away from every other dot.
    // Dots on screen, in page pixels.
    const others = await page.evaluate(() => {
      const r = document.getElementById('view').getBoundingClientRect();
      return VT.globe.markers.onScreen()[0].items.map(([x, y]) => [x + r.left, y + r.top]);
    });
    const line = [];
    for (let f = 0; f <= 0.9; f += 0.05) {
      const p = { x: foot.x + (top.x - foot.x) * f, y: foot.y + (top.y - foot.y) * f };
      if (Math.hypot(p.x - top.x, p.y - top.y) > 8 && others.every(([x, y]) => Math.hypot(x - p.x, y - p.y) > 8)) line.push(p);
    }
    assert.ok(line.length > 10, `enough of the line to look at: ${line.length}`);
    const around = await pixelsAround(page, shot, line, 1);
    around.forEach((px, i) => assert.ok(!px.some(bright), `no column at ${line[i].x.toFixed(0)}, ${line[i].y.toFixed(0)}: ${JSON.stringify(px)}`));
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
    // Look straight down on one satellite: its dot is at the centre of the view.
    const target = await lookAt(page, 'starlink', 4321, 0, 1);
    const at = await screenOf(page, target.lat, target.lng, target.alt);
    await page.mouse.click(at.x + 3, at.y - 2);
    assert.match(await cardText(page) || '', new RegExp(`${target.name}(?!\\d)`));
    await page.click('#card .acts button:text-is("Show its orbit")');
    await settle(page, () => VT.globe.globe.pathsData().length === 1);
    assert.strictEqual(await page.evaluate(() => VT.globe.globe.pathsData()[0].p.length), 101);

    // The chosen satellite is ringed where its dot stands, and only while its card is open.
    await markersRedrawn(page);
    await frames(page);
    const ringed = await page.evaluate(() => { const r = VT.globe.markers.ring(); return r && r.visible ? [...r.geometry.attributes.position.array] : null; });
    const dot = await page.evaluate((n) => { const L = VT.globe.markers.layers.get('starlink'); return [...L.pos.slice(n * 3, n * 3 + 3)]; }, 4321);
    assert.deepStrictEqual(ringed, dot, 'the ring stands on the chosen dot');
    const shot = await page.screenshot({ path: path.join(OUT, 'globe-starlink-orbit.png') });
    const [ring] = await pixelsAround(page, shot, [at], 10);
    assert.ok(ring.some(yellow), 'the ring is drawn');
    await page.click('#card button.x');
    await settle(page, () => !VT.globe.markers.ring().visible);
    assert.deepStrictEqual(page.errors, []);
  });

  it('lets the chosen satellite, its card and its orbit go when its layer is switched off, and only then', async () => {
    const { page } = await openGlobe(world, { store: DARK(['stations', 'gnss']) });
    await waitStatus(page, 'stations', /^2 shown$/);
    await waitStatus(page, 'gnss', /^8 shown$/);
    await settle(page, () => VT.globe.markers.drawn().length === 10);
    const sat = await lookAt(page, 'stations', 1, 0, 1.5);
    const at = await screenOf(page, sat.lat, sat.lng, sat.alt);
    await page.mouse.click(at.x, at.y);
    assert.match(await cardText(page) || '', new RegExp(`${sat.name}(?!\\d)`));
    await page.click('#card .acts button:text-is("Show its orbit")');
    await settle(page, () => VT.globe.globe.pathsData().length === 1 && VT.globe.markers.ring().visible);
    const held = () => page.evaluate(() => ({ card: !document.getElementById('card').hidden, orbit: VT.globe.globe.pathsData().length,
      ring: VT.globe.markers.ring().visible }));
    // Another layer switched off changes nothing.
    await page.click('#lp input[data-id="gnss"]');
    await settle(page, () => !VT.globe.markers.layers.has('gnss'));
    assert.deepStrictEqual(await held(), { card: true, orbit: 1, ring: true }, 'another layer off');
    await page.click('#lp input[data-id="stations"]');
    await settle(page, () => document.getElementById('card').hidden);
    await markersRedrawn(page);
    assert.deepStrictEqual(await held(), { card: false, orbit: 0, ring: false }, 'its layer off');
    // Back on, nothing is chosen until a click.
    await page.click('#lp input[data-id="stations"]');
    await waitStatus(page, 'stations', /^2 shown$/);
    await markersRedrawn(page);
    assert.deepStrictEqual(await held(), { card: false, orbit: 0, ring: false }, 'its layer on again');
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
