'use strict';
// The globe page in Chromium (WebGL through SwiftShader) against the host test build.
// Esri and GIBS answers come from small hand-made pictures; Nominatim from a fixture list.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, eventually, panelStill, ROOT } = require('./harness');
const { openGlobe, pov, statusOf, settle, waitStatus, frames, markersRedrawn, screenOf, pixelsAround, pixelCount, NONE } =
  require('./globe-page');
const { exposeInternals } = require('./core-internals');

const OUT = path.join(ROOT, 'tests', 'out');

describe('globe page', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  // Each test opens its own pages; one that failed must not go on drawing behind the next.
  afterEach(async () => { if (world) await world.closePages(); });

  it('loads the first-visit layers and reports them in their status lines', async () => {
    const { page, tiles } = await openGlobe(world);
    await waitStatus(page, 'rain', /^updated (\d{1,2} [A-Z][a-z]{2}( \d{4})? )?\d\d:\d\d$/);
    await waitStatus(page, 'term', /^updated now$/);
    await waitStatus(page, 'quakeday', /^[\d,]+ shown$/);
    await waitStatus(page, 'bigradar', /^[\d,]+ shown$/);
    for (const id of ['rain', 'term', 'quakeday', 'bigradar']) {
      assert.match((await statusOf(page, id)).cls, /\bok\b/, id);
    }
    const meshes = await page.evaluate(() => [...VT.globe.meshes.keys()].sort());
    assert.deepStrictEqual(meshes, ['rain', 'term']);
    // The picture for the record: once the base has its tiles and the globe has drawn them.
    assert.ok(await eventually(() => tiles.length > 0), 'the base asks for its tiles');
    await frames(page, 5);
    await page.screenshot({ path: path.join(OUT, 'globe-start.png') });
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });

  it('on a phone starts with the panel closed and the whole globe in view; the Layers button toggles the panel', async () => {
    // No layers: the day/night line would darken the centre at some hours of the day.
    const { page } = await openGlobe(world, { store: NONE, viewport: { width: 390, height: 844 } });
    const closed = () => page.$eval('#lp', (lp) => lp.classList.contains('closed'));
    assert.strictEqual(await closed(), true);
    // The globe (the fixture's blue tiles) stands clear of both sides of the view,
    // read once its tiles have come in.
    const box = await page.$eval('#view', (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    const row = box.y + box.h / 2;
    const blue = (px) => px.some(([r, g, b]) => b > 80 && b > r + 40);
    let left, mid, right;
    await eventually(async () => {
      const shot = await page.screenshot({ path: path.join(OUT, 'globe-phone.png') });
      [left, mid, right] = await pixelsAround(page, shot,
        [{ x: box.x + 3, y: row }, { x: box.x + box.w / 2, y: row }, { x: box.x + box.w - 4, y: row }], 1);
      return blue(mid);
    }, 60000);
    assert.ok(blue(mid), 'the globe at the centre');
    assert.ok(!blue(left) && !blue(right), 'no globe at the edges');
    await page.click('#lpbtn');
    assert.strictEqual(await closed(), false);
    await panelStill(page);
    await page.screenshot({ path: path.join(OUT, 'globe-phone-layers.png') });
    await page.click('#lpbtn');
    assert.strictEqual(await closed(), true);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });

  it('keeps the open panel\'s search field and Clear all out from under the toolbar at any width', async () => {
    for (const [width, height] of [[390, 844], [761, 700], [900, 700], [1400, 900]]) {
      const { page } = await openGlobe(world, { store: NONE, viewport: { width, height } });
      if (await page.$eval('#lp', (lp) => lp.classList.contains('closed'))) await page.click('#lpbtn');
      // What a tap at the middle of each head control would reach, once the panel has slid in.
      const reach = () => ['#lpq', '.lp-none'].map((sel) => {
        const el = document.querySelector(sel);
        const r = el.getBoundingClientRect();
        return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === el;
      });
      await settle(page, `(${reach})().every(Boolean) && !document.getElementById('lp').getAnimations().length`);
      const reached = await page.evaluate(reach);
      assert.deepStrictEqual(reached, [true, true], `${width}×${height}`);
      await page.close();
    }
  });

  it('stacks raster spheres by catalog order whatever the order of switching', async () => {
    for (const order of [['term', 'goese'], ['goese', 'term']]) {
      const { page } = await openGlobe(world, { store: NONE });
      for (const id of order) {
        await page.evaluate((i) => VT.globe.engine.toggle(i, true), id);
        await waitStatus(page, id, /^updated /);
      }
      const spheres = await page.evaluate(() => {
        const out = {};
        for (const [id, m] of VT.globe.meshes) out[id] = { r: m.geometry.parameters.radius, order: m.renderOrder,
          seg: [m.geometry.parameters.widthSegments, m.geometry.parameters.heightSegments], rot: m.rotation.y,
          depthWrite: m.material.depthWrite, transparent: m.material.transparent };
        out.R = VT.globe.globe.getGlobeRadius();
        return out;
      });
      const { R } = spheres;
      // On the ground, both: render order alone stacks them.
      assert.strictEqual(spheres.term.r, R, `term radius (${order})`);
      assert.strictEqual(spheres.goese.r, R, `goese radius (${order})`);
      assert.strictEqual(spheres.term.order, 13);
      assert.strictEqual(spheres.goese.order, 15);
      assert.deepStrictEqual(spheres.goese.seg, [160, 80]);
      assert.ok(Math.abs(spheres.goese.rot + Math.PI / 2) < 1e-12);
      assert.strictEqual(spheres.goese.depthWrite, false);
      assert.strictEqual(spheres.goese.transparent, true);
      await page.close();
    }
  });

  it('falls back to the Esri base for an unknown stored key', async () => {
    const { page, tiles } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'moon' }, NONE) });
    await page.waitForFunction(() => document.getElementById('basecr').textContent.length > 0);
    assert.strictEqual(await page.$eval('#base', (s) => s.value), 'esri');
    assert.strictEqual(await page.$eval('#basecr', (s) => s.textContent), 'Imagery © Esri, Maxar, Earthstar Geographics');
    assert.ok(await eventually(() => tiles.some((t) => t.startsWith('/ArcGIS/rest/services/World_Imagery/MapServer/tile/'))), 'Esri tiles asked');
    await page.close();
  });

  it('applies the base chosen in the selector: its own tiles, its credit, stored', async () => {
    const { page, tiles } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'dark' }, NONE) });
    const options = await page.$$eval('#base option', (os) => os.map((o) => [o.value, o.textContent]));
    assert.deepStrictEqual(options, [
      ['esri', 'Satellite (Esri World Imagery)'],
      ['viirs', 'Yesterday from space (NASA VIIRS)'],
      ['marble', 'Blue Marble relief (NASA)'],
      ['night', 'Earth at night (NASA Black Marble)'],
      ['dark', 'Dark (best for overlays)'],
    ]);
    // Each switch must bring that base's own tiles, even where the previous base's are cached.
    // Every tile base comes once: the browser answers a repeated image address from memory.
    const steps = [
      ['night', '/wmts/epsg3857/best/VIIRS_Black_Marble/default/2016-01-01/GoogleMapsCompatible_Level8/', 'NASA Black Marble via GIBS'],
      ['marble', '/wmts/epsg3857/best/BlueMarble_ShadedRelief_Bathymetry/default/2004-08-01/GoogleMapsCompatible_Level8/', 'NASA Blue Marble via GIBS'],
      ['viirs', '/wmts/epsg3857/best/VIIRS_SNPP_CorrectedReflectance_TrueColor/default/', 'NASA GIBS / VIIRS'],
      ['esri', '/ArcGIS/rest/services/World_Imagery/MapServer/tile/', 'Imagery © Esri, Maxar, Earthstar Geographics'],
      ['dark', null, ''],
    ];
    for (const [key, prefix, credit] of steps) {
      tiles.length = 0;
      await page.selectOption('#base', key);
      if (prefix) await eventually(() => tiles.length > 0);
      // A quiet spell, on purpose: tiles of the previous base (or, for dark, any tile) would be
      // asked for within it, and nothing marks that no more will come.
      await page.waitForTimeout(1500);
      if (prefix) {
        assert.ok(tiles.length > 0, `${key}: tiles asked`);
        assert.deepStrictEqual(tiles.filter((t) => !t.startsWith(prefix)), [], `${key}: only its own tiles`);
      } else {
        assert.deepStrictEqual(tiles, [], 'dark: no tiles');
        assert.strictEqual(await page.evaluate(() => VT.globe.globe.globeMaterial().color.getHexString()), '0c1a2c');
      }
      assert.strictEqual(await page.$eval('#basecr', (s) => s.textContent), credit, `${key}: credit`);
      assert.strictEqual(await page.evaluate(() => localStorage.getItem('vt.base')), key);
    }
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });

  it('never asks the viirs base for a tile above level 9', async () => {
    const { page, tiles } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'viirs' }, NONE) });
    await page.evaluate(() => VT.globe.globe.pointOfView({ lat: 45, lng: 7, altitude: 0.005 }, 0));
    await eventually(() => tiles.some((t) => t.includes('/GoogleMapsCompatible_Level9/9/')));
    const levels = tiles.filter((t) => t.includes('/GoogleMapsCompatible_Level9/'))
      .map((t) => Number(t.split('/GoogleMapsCompatible_Level9/')[1].split('/')[0]));
    assert.ok(levels.length > 0, 'viirs tiles asked');
    assert.strictEqual(Math.max(...levels), 9);
    assert.ok(tiles.every((t) => !t.startsWith('/ArcGIS')), 'no Esri tile on the viirs base');
    await page.close();
  });

  it('opens on the place of the address fragment, or at the start view', async () => {
    const cases = [
      ['#10,20', { lat: 10, lng: 20, altitude: 0.6 }],
      ['#48.85,2.35,1.5', { lat: 48.85, lng: 2.35, altitude: 1.5 }],
      ['#10', { lat: 38, lng: -40, altitude: 2.4 }],
      ['#x,20', { lat: 38, lng: -40, altitude: 2.4 }],
      ['#10,x', { lat: 38, lng: -40, altitude: 2.4 }],
      ['#10,20,-2', { lat: 10, lng: 20, altitude: 0.001 }],
    ];
    for (const [hash, want] of cases) {
      const { page } = await openGlobe(world, { store: NONE, hash });
      const got = await pov(page);
      for (const k of ['lat', 'lng', 'altitude']) assert.ok(Math.abs(got[k] - want[k]) < 1e-6, `${hash} ${k}: ${got[k]}`);
      await page.close();
    }
  });

  it('flies to a found place and tells the engine 1.6 s after the flight starts', async () => {
    const { page, geocoder } = await openGlobe(world, { store: NONE });
    await page.evaluate(() => {
      window.movedAt = [];
      const e = VT.globe.engine;
      const orig = e.moved;
      e.moved = function () { window.movedAt.push(performance.now()); return orig.apply(this, arguments); };
    });
    // An empty text asks nothing: the one question asked below is the first and only one.
    await page.fill('#find input[name=q]', '   ');
    await page.press('#find input[name=q]', 'Enter');

    await page.fill('#find input[name=q]', 'Paris France');
    const t0 = await page.evaluate(() => performance.now());
    await page.press('#find input[name=q]', 'Enter');
    await settle(page, (t) => {
      const p = VT.globe.globe.pointOfView();
      return Math.abs(p.lat - 48.85) < 0.01 && Math.abs(p.lng - 2.35) < 0.01 && Math.abs(p.altitude - 0.5) < 0.01 &&
        window.movedAt.some((m) => m - t >= 1590);
    }, t0);
    assert.strictEqual(geocoder.length, 1);
    const url = new URL(geocoder[0]);
    assert.strictEqual(url.pathname, '/search');
    assert.strictEqual(url.search, '?format=json&limit=1&q=Paris%20France');
    const got = await pov(page);
    assert.ok(Math.abs(got.lat - 48.85) < 0.01 && Math.abs(got.lng - 2.35) < 0.01, JSON.stringify(got));
    assert.ok(Math.abs(got.altitude - 0.5) < 0.01);
    const late = (await page.evaluate(() => window.movedAt)).map((t) => t - t0).filter((d) => d >= 1590);
    assert.ok(late.length >= 1, 'moved() called again after 1.6 s');
    // The address itself follows the view now; the same page, with its marks, is still there.
    assert.strictEqual(await page.evaluate(() => location.pathname.endsWith('globe.html') && Array.isArray(window.movedAt)), true,
      'the submit does not reload the page');
    await page.close();
  });

  it('goes to my location when the browser gives it, and stays put when it does not', async () => {
    const here = { latitude: -33.87, longitude: 151.21 };
    const cases = [
      ['granted', { geolocation: here, permissions: ['geolocation'] }, { lat: -33.87, lng: 151.21, altitude: 0.6 }],
      ['refused', { geolocation: here, permissions: [] }, { lat: 38, lng: -40, altitude: 2.4 }],
    ];
    for (const [name, context, want] of cases) {
      const { page } = await openGlobe(world, { store: NONE, context });
      await page.click('#me');
      if (name === 'granted') {
        await settle(page, (w) => {
          const p = VT.globe.globe.pointOfView();
          return ['lat', 'lng', 'altitude'].every((k) => Math.abs(p[k] - w[k]) < 0.01);
        }, want);
      } else {
        // The browser's answer is the notice that the location was refused.
        await page.waitForFunction(() => [...document.querySelectorAll('.notice')]
          .some((n) => !n.hidden && /^Your location was refused/.test(n.textContent)));
      }
      const got = await pov(page);
      for (const k of ['lat', 'lng', 'altitude']) assert.ok(Math.abs(got[k] - want[k]) < 0.01, `${name} ${k}: ${got[k]}`);
      await page.close();
    }
  });

  it('shows a marker\'s name on hover and opens its card on a click; a click beside every marker changes nothing', async () => {
    const { page } = await openGlobe(world, { store: NONE });
    const box = await page.$eval('#view', (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    const centre = { x: box.x + box.w / 2, y: box.y + box.h / 2 };

    // A click on the globe away from any marker leaves the card as it is (a click is picked
    // as the button comes up; a frame later any card would be drawn).
    await page.mouse.click(centre.x, centre.y);
    await frames(page, 2);
    assert.strictEqual(await page.$eval('#card', (c) => c.hidden), true);

    await page.evaluate(() => VT.view.points('probe', [{ lat: 38, lng: -40, name: 'Probe <b>', color: '#ff3030', size: 6 }]));
    await settle(page, () => VT.globe.markers.drawn().length === 1);
    await frames(page);
    // The hover label: a box of class gl-tip holding the name as text.
    const label = () => page.evaluate(() => {
      const tip = document.querySelector('#view .gl-tip');
      return tip && tip.offsetParent !== null ? tip.textContent : null;
    });
    await page.mouse.move(centre.x + 3, centre.y + 3);
    await page.mouse.move(centre.x, centre.y);
    await settle(page, () => { const tip = document.querySelector('#view .gl-tip'); return tip && tip.offsetParent !== null; });
    assert.strictEqual(await label(), 'Probe <b>');
    await page.mouse.move(box.x + 5, box.y + 5);
    await settle(page, () => { const tip = document.querySelector('#view .gl-tip'); return !tip || tip.offsetParent === null; });
    assert.strictEqual(await label(), null, 'the label goes with the pointer');
    await page.mouse.click(centre.x, centre.y);
    await page.waitForFunction(() => !document.getElementById('card').hidden);
    assert.match(await page.$eval('#card', (c) => c.textContent), /Probe <b>/);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });

  it('draws the layers\' markers in the order the layers were stored; a cleared layer comes last', async () => {
    const { page } = await openGlobe(world, { store: NONE });
    const drawn = async (steps) => {
      await page.evaluate((list) => {
        for (const [op, id, names] of list) {
          if (op === 'points') VT.view.points(id, names.map((n) => ({ lat: 1, lng: 2, name: n, color: '#fff' })));
          else VT.view.clear(id);
        }
      }, steps);
      await markersRedrawn(page);
      return page.evaluate(() => VT.globe.markers.drawn().map((d) => d.name));
    };
    assert.deepStrictEqual(await drawn([['points', 'a', ['a1']], ['points', 'b', ['b1']]]), ['a1', 'b1']);
    // A refresh keeps the layer's place.
    assert.deepStrictEqual(await drawn([['points', 'a', ['a2', 'a3']]]), ['a2', 'a3', 'b1']);
    assert.deepStrictEqual(await drawn([['clear', 'a'], ['points', 'a', ['a4']]]), ['b1', 'a4']);
    await page.close();
  });

  it('spins at 0.4 while the button is pressed in, telling the engine of every turn', async () => {
    const { page } = await openGlobe(world, { store: NONE });
    await page.evaluate(() => {
      window.moves = 0;
      const e = VT.globe.engine;
      const orig = e.moved;
      e.moved = function () { window.moves++; return orig.apply(this, arguments); };
    });
    const state = () => page.evaluate(() => {
      const c = VT.globe.globe.controls();
      return { on: c.autoRotate, speed: c.autoRotateSpeed, pri: document.getElementById('spin').classList.contains('pri') };
    });
    const still = await state();
    assert.deepStrictEqual([still.on, still.pri], [false, false]);
    await page.click('#spin');
    assert.deepStrictEqual(await state(), { on: true, speed: 0.4, pri: true });
    const lng0 = (await pov(page)).lng;
    await page.evaluate(() => { window.moves = 0; });
    await settle(page, () => window.moves >= 3);
    assert.ok(await page.evaluate(() => window.moves) >= 3, 'moved() keeps coming while spinning');
    assert.notStrictEqual((await pov(page)).lng, lng0, 'the globe turns');
    await page.click('#spin');
    assert.deepStrictEqual(await state(), { on: false, speed: 0.4, pri: false });
    await page.close();
  });

  it('draws one orbit from the card; a second replaces it, one that cannot be worked out draws none, switching the layer off takes it away', async () => {
    const { page } = await openGlobe(world, { store: NONE });
    await page.evaluate(() => VT.globe.engine.toggle('stations', true));
    await waitStatus(page, 'stations', /^[\d,]+ shown$/);
    // The orbit drawn from satellite i's card, once the paths hold another orbit than before.
    const orbitOf = async (i, before = null) => {
      await page.evaluate((n) => {
        VT.card(VT.globe.engine.data.stations[n]);
        const btn = [...document.querySelectorAll('#card .acts button')].find((b) => b.textContent === 'Show its orbit');
        btn.click();
      }, i);
      await settle(page, (was) => {
        const paths = VT.globe.globe.pathsData();
        return paths.length > 0 && JSON.stringify(paths[0].p[0]) !== JSON.stringify(was);
      }, before);
      return page.evaluate((n) => {
        const paths = VT.globe.globe.pathsData();
        return { count: paths.length, samples: paths[0].p.length, first: paths[0].p[0], alt: VT.globe.engine.data.stations[n].alt };
      }, i);
    };
    const one = await orbitOf(0);
    assert.strictEqual(one.count, 1);
    assert.strictEqual(one.samples, 101);
    assert.strictEqual(one.first[2], one.alt);
    const two = await orbitOf(1, one.first);
    assert.strictEqual(two.count, 1, 'the second orbit replaces the first');
    assert.notDeepStrictEqual(two.first, one.first);
    // A decayed satellite: no position for any minute of the next 100.
    await exposeInternals(page);
    const decayed = await page.evaluate(async () => {
      const [sat] = coreInternals.readTle('GONE\n1 90009U 20001A   20001.50000000  .50000000  00000-0  10000-1 0  9990\n' +
        '2 90009  51.6400  10.0000 0004000  90.0000   5.0000 16.20000000123453\n', '#ffffff', satellite);
      VT.onTrack(sat);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return { track: VT.track(sat, 100).length, paths: VT.globe.globe.pathsData().length };
    });
    assert.deepStrictEqual(decayed, { track: 0, paths: 0 });
    assert.strictEqual((await orbitOf(0)).count, 1);
    await page.evaluate(() => VT.globe.engine.toggle('stations', false));
    await settle(page, () => !VT.globe.markers.layers.has('stations'));
    await frames(page, 2);
    assert.strictEqual(await page.evaluate(() => VT.globe.globe.pathsData().length), 0, 'the orbit goes with its layer');
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });

  it('releases the old sphere on every refresh: ten refreshes hold no more than one', async () => {
    const { page } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'dark' }, NONE) });
    const memory = () => page.evaluate(async () => {
      const c = document.createElement('canvas');
      c.width = 512; c.height = 256;
      c.getContext('2d').fillRect(0, 0, 100, 100);
      VT.view.raster('term', c, 0.8);
      // Its texture goes to the GPU with the next frame drawn.
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const m = VT.globe.globe.renderer().info.memory;
      return { geometries: m.geometries, textures: m.textures };
    });
    const once = await memory();
    let last;
    for (let i = 0; i < 9; i++) last = await memory();
    assert.ok(last.geometries <= once.geometries, `geometries ${once.geometries} → ${last.geometries}`);
    assert.ok(last.textures <= once.textures, `textures ${once.textures} → ${last.textures}`);
    await page.evaluate(() => VT.view.clear('term'));
    assert.strictEqual(await page.evaluate(() => VT.globe.meshes.size), 0);
    await page.close();
  });

  it('shows the dark base under three pictures and a Starlink-sized point set (screenshots)', async () => {
    const { page } = await openGlobe(world, { store: Object.assign({ 'vt.base': 'dark' }, NONE) });
    for (const id of ['goese', 'hima', 'sst']) {
      await page.evaluate((i) => VT.globe.engine.toggle(i, true), id);
      await waitStatus(page, id, /^updated /);
    }
    await page.evaluate(() => VT.globe.globe.pointOfView({ lat: 10, lng: -60, altitude: 2.4 }, 0));
    // Places on the ground and the fixture pictures over them: GOES-East (120° W to 30° W,
    // see-through red) alone, under the sea-surface band (within 20° of the Equator, yellow),
    // the band alone, and neither (the dark base). Himawari lies on the far side.
    const places = { goes: [38, -75], both: [0, -75], band: [0, 5], none: [38, 5] };
    await frames(page, 3);  // the camera stands where it was put once a frame has been drawn
    const points = await Promise.all(Object.values(places).map(([lat, lng]) => screenOf(page, lat, lng, 0)));
    const mean = (px) => [0, 1, 2].map((c) => Math.round(px.reduce((a, p) => a + p[c], 0) / px.length));
    const look = async (name) => {
      const png = await page.screenshot({ path: path.join(OUT, name) });
      const [goes, both, band, none] = (await pixelsAround(page, png, points, 2)).map(mean);
      return { png, goes, both, band, none };
    };
    let seen;
    await eventually(async () => { seen = await look('globe-dark-rasters.png'); return seen.goes[0] > seen.goes[1] + 60; }, 60000);
    const { goes, both, band, none } = seen;
    const said = JSON.stringify({ goes, both, band, none });
    assert.ok(goes[0] > goes[1] + 60 && goes[0] > goes[2] + 60, `GOES-East red over America: ${said}`);
    assert.ok(band[0] > band[2] + 30 && band[1] > band[2] + 30 && goes[1] < band[1], `the yellow band at the Equator: ${said}`);
    assert.ok(both[0] > goes[0] - 10 && both[1] > goes[1] + 30, `the band over GOES-East: ${said}`);
    assert.ok(none.every((v) => v < 70), `the dark base where no picture lies: ${said}`);
    const SAT = [0x9a, 0xd7, 0xff];
    const before = await pixelCount(page, seen.png, SAT, 40);

    await page.evaluate(() => {
      const many = [];
      for (let i = 0; i < 9000; i++) {
        const lat = Math.asin(2 * ((i * 0.618034) % 1) - 1) * 180 / Math.PI * 0.6;
        many.push({ lat, lng: (i * 137.5) % 360 - 180, alt: 0.08, name: 'sat ' + i, color: '#9ad7ff', size: 0.25 });
      }
      VT.view.points('starlink', many);
    });
    await settle(page, () => VT.globe.markers.drawn().length === 9000);
    assert.strictEqual(await page.evaluate(() => VT.globe.markers.drawn().length), 9000);
    let after = 0;
    await eventually(async () => {
      after = await pixelCount(page, await page.screenshot({ path: path.join(OUT, 'globe-starlink.png') }), SAT, 40);
      return after > before + 1000;
    }, 60000);
    assert.ok(after > before + 1000, `the points in their light blue: ${before} pixels before, ${after} with them`);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
});
