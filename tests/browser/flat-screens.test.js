'use strict';
// Flat map pictures in Chromium against the host test build: the North Pole with grid and
// land, the South Pole, the Equator under three raster layers, the saved PNG and the
// sampling at a high device ratio. Screenshots go to tests/out/.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, panelStill, ROOT } = require('./harness');
const { openFlat, flatState, pixelAt, pixelXY, blends, fullPass, close } = require('./flat-world');

const OUT = path.join(ROOT, 'tests', 'out');
const shot = (page, name) => page.screenshot({ path: path.join(OUT, name) });
const view = (o) => JSON.stringify(o);

// Largest blue value in the 3 × 3 device pixels around a place (thin lines are antialiased).
function maxBlue(page, lon, lat) {
  return page.evaluate(([lo, la]) => {
    const m = VT.flat.page.map;
    const p = VT.flat.fwd(VT.flat.derive(m.V, m.W, m.H), lo, la);
    const d = document.getElementById('flat').getContext('2d')
      .getImageData(Math.round(p[0] * m.dpr) - 1, Math.round(p[1] * m.dpr) - 1, 3, 3).data;
    let best = 0;
    for (let i = 2; i < d.length; i += 4) best = Math.max(best, d[i]);
    return best;
  }, [lon, lat]);
}

// Take the layer panel out of the picture at once (no slide).
async function panelAway(page) {
  await page.evaluate(() => {
    const lp = document.getElementById('lp');
    lp.style.transition = 'none';
    lp.classList.add('closed');
  });
  await page.locator('#lp').waitFor({ state: 'hidden' });
}

// Wait until the layer panel says every listed layer has been drawn.
function waitUpdated(page, ids) {
  return page.waitForFunction((list) => list.every((id) => {
    const el = document.querySelector(`[data-st="${id}"]`);
    return el && /^updated /.test(el.textContent);
  }), ids, { timeout: 20000 });
}

describe('flat map pictures', () => {
  let world;
  before(async () => {
    fs.mkdirSync(OUT, { recursive: true });
    world = await startWorld();
  });
  after(async () => { if (world) await world.close(); });

  it('draws the North Pole with grid and land on a dark base', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark', 'vt.fview': view({ lat0: 90, lon0: 0, rot: 0 }) } });
    await page.waitForFunction(() => VT.flat.page.state().land, null, { timeout: 15000 });
    await panelAway(page);
    await shot(page, 'flat-north.png');
    const s = await flatState(page);
    close(await pixelXY(page, 2, 2), [2, 6, 12], 0, 'corner outside the rim');
    close(await pixelXY(page, s.W - 3, s.H - 3), [2, 6, 12], 0, 'far corner');
    // On the 30° parallel over the oceans, away from meridians and coasts, the grid shows; without it the disc is navy there.
    const onLine = () => Promise.all([-150, -60, -40, 160].map((lon) => maxBlue(page, lon, 30)));
    for (const b of await onLine()) assert.ok(b > 40, `grid on the 30° parallel over the sea: blue ${b}`);
    await page.click('#grid');
    assert.strictEqual((await flatState(page)).showGrid, false);
    for (const b of await onLine()) assert.strictEqual(b, 26, 'navy without the grid');
    assert.strictEqual(await page.locator('#basecr').textContent(), '');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('draws the South Pole with the 0° meridian up and 90° E to the right', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'marble' } });
    await page.waitForFunction(() => !!VT.flat.page.map.base, null, { timeout: 15000 });
    await page.selectOption('#center', 's');
    await panelAway(page);
    await shot(page, 'flat-south.png');
    const s = await flatState(page);
    assert.deepStrictEqual([s.V.lat0, s.V.lon0, s.V.rot], [-90, 0, 0]);
    // 40° from the pole, clear of the parallels and of the meridian's grid line.
    const cx = s.W / 2, cy = s.H / 2, r = 40 * Math.PI / 180 * (Math.min(s.W, s.H) / 2 * 0.96 / Math.PI);
    // The fixture's pale band on the 0° meridian lies straight above the centre.
    const up = await pixelXY(page, cx + 4, cy - r);
    assert.ok(up[0] > 180 && up[1] > 180 && up[2] > 180, `above the centre: ${up}`);
    // Its eastern half is warmer: red 90 against 20.
    const right = await pixelXY(page, cx + r, cy + 7), left = await pixelXY(page, cx - r, cy + 7);
    assert.ok(right[0] > 70 && left[0] < 40, `right ${right}, left ${left}`);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('lays three raster layers over the Equator in catalog order', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'marble', 'vt.fview': view({ lat0: 0, lon0: 0, rot: 0 }),
      'vt.layers.v1': JSON.stringify({ on: ['sst', 'hima', 'goese'], op: {} }) } });
    await page.waitForFunction(() => !!VT.flat.page.map.base, null, { timeout: 15000 });
    await waitUpdated(page, ['goese', 'hima', 'sst']);
    await panelAway(page);
    await shot(page, 'flat-equator.png');
    assert.deepStrictEqual(await page.evaluate(() => VT.flat.page.map.order), ['goese', 'hima', 'sst']);
    const goes = await pixelAt(page, -70, 40), hima = await pixelAt(page, 125, 40), sst = await pixelAt(page, 20, 8);
    // Expected blends of the fixture colours (catalog opacities 1, 0.8, 0.75).
    const mix = (src, a, below) => src.map((v, i) => Math.round(v * a + below[i] * (1 - a)));
    close(goes, mix([255, 60, 60], 160 / 255, [20, 120, 150]), 6, 'GOES-East over America');
    close(hima, mix([60, 255, 90], 160 / 255 * 0.8, [90, 120, 150]), 6, 'Himawari over the Pacific');
    close(sst, mix([255, 210, 40], 130 / 255 * 0.75, [90, 104, 150]), 6, 'sea surface band');
    // An opacity change blends again without a new table.
    const builds = (await flatState(page)).builds;
    const passes = await blends(page);
    await page.evaluate(() => VT.flat.page.view.opacity('goese', 0));
    await fullPass(page, passes);
    close(await pixelAt(page, -70, 40), [20, 120, 150], 6, 'GOES-East at opacity 0');
    // One table for the fast pass and one for the full pass after it.
    assert.ok((await flatState(page)).builds - builds <= 2);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('saves the canvas as a PNG named after the UTC minute', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark' } });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#png')]);
    const name = download.suggestedFilename();
    assert.match(name, /^vantorel-flat-map-\d{4}-\d\d-\d\dT\d{4}\.png$/);
    const now = new Date().toISOString();
    assert.ok(name.includes(now.slice(0, 10)), `${name} on ${now}`);
    const file = fs.readFileSync(await download.path());
    assert.deepStrictEqual([...file.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
    const size = await page.evaluate(() => [document.getElementById('flat').width, document.getElementById('flat').height]);
    assert.deepStrictEqual([file.readUInt32BE(16), file.readUInt32BE(20)], size, 'the canvas at device resolution');
    await page.context().close();
  });

  it('on a phone starts with the panel closed; opened, its head and first switch are not under the toolbar', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark' }, viewport: { width: 390, height: 844 } });
    const closed = () => page.$eval('#lp', (lp) => lp.classList.contains('closed'));
    assert.strictEqual(await closed(), true);
    await page.click('#lpbtn');
    assert.strictEqual(await closed(), false);
    await panelStill(page);
    await shot(page, 'flat-phone-layers.png');
    // What a tap at the middle of each control would reach.
    const reached = await page.evaluate(() => ['#lpq', '.lp-none', '#lp input[type="checkbox"]'].map((sel) => {
      const el = document.querySelector(sel);
      const r = el.getBoundingClientRect();
      return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === el;
    }));
    assert.deepStrictEqual(reached, [true, true, true]);
    // Closed again, the map under the panel takes the taps.
    await page.click('#lpbtn');
    await panelStill(page);
    const s = await flatState(page);
    const under = await page.evaluate(([x, y]) => {
      const b = document.getElementById('flat').getBoundingClientRect();
      return document.elementFromPoint(b.x + x, b.y + y).id;
    }, [s.W / 2, s.H / 2]);
    assert.strictEqual(under, 'flat');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('at 1600 × 900 passes clicks on the toolbar between its controls to the disc under it', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark' }, viewport: { width: 1600, height: 900 } });
    // Points of the toolbar's box, inside the rim and on no control: the gaps over the disc.
    const gaps = await page.evaluate(() => {
      const m = VT.flat.page.map, F = VT.flat.derive(m.V, m.W, m.H);
      const cv = document.getElementById('flat').getBoundingClientRect();
      const bar = document.querySelector('.tools'), t = bar.getBoundingClientRect();
      // The controls folded into the phone's tools menu stand in the row itself here.
      const controls = [...bar.querySelectorAll(':scope > *, :scope > .tools-more > *')]
        .map((c) => c.getBoundingClientRect()).filter((r) => r.width);
      const out = [];
      for (let y = Math.ceil(t.top); y < t.bottom; y += 2) {
        for (let x = Math.ceil(t.left); x < t.right; x += 2) {
          const inRim = Math.hypot(x - cv.left - F.cx, y - cv.top - F.cy) < Math.PI * F.S - 2;
          const onControl = controls.some((r) => x >= r.left - 1 && x <= r.right + 1 && y >= r.top - 1 && y <= r.bottom + 1);
          if (inRim && !onControl) out.push([x, y, document.elementFromPoint(x, y).id]);
        }
      }
      return { out, discTop: cv.top + F.cy - Math.PI * F.S, barBottom: t.bottom };
    });
    assert.ok(gaps.discTop < gaps.barBottom, 'the disc reaches under the toolbar here');
    assert.ok(gaps.out.length > 0, 'gaps over the disc');
    assert.deepStrictEqual([...new Set(gaps.out.map((g) => g[2]))], ['flat'], 'every gap reaches the map');
    const [x, y] = gaps.out[Math.floor(gaps.out.length / 2)];
    await page.mouse.click(x, y);
    const want = await page.evaluate(([px, py]) => {
      const m = VT.flat.page.map, cv = document.getElementById('flat').getBoundingClientRect();
      return VT.flat.coordText(VT.flat.inv(VT.flat.derive(m.V, m.W, m.H), px - cv.left, py - cv.top));
    }, [x, y]);
    assert.notStrictEqual(want, 'beyond the rim');
    assert.strictEqual(await page.locator('#coord').textContent(), want, 'the click reached the map');
    // The controls themselves still take their clicks.
    await page.click('#grid');
    assert.strictEqual((await flatState(page)).showGrid, false);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('starts in a window too short for any map and draws once the window grows', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark' }, viewport: { width: 900, height: 40 } });
    const s = await flatState(page);
    assert.deepStrictEqual([s.W, s.H], [900, 0]);
    assert.ok(await page.locator('#lp .lp-head').count(), 'the layer panel is built');
    assert.deepStrictEqual(page.errors, []);
    await page.setViewportSize({ width: 900, height: 700 });
    await page.waitForFunction(() => VT.flat.page.map.H > 0 && VT.flat.page.map.blends > 0, null, { timeout: 5000 });
    const cell = await page.evaluate(() => {
      const m = VT.flat.page.map;
      return m.out[Math.floor(m.lh / 2) * m.lw + Math.floor(m.lw / 2) + 20] >>> 0;
    });
    assert.strictEqual(cell, 0xff1a0d06, 'the disc, dark navy');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('draws a device ratio of 2 like 1.5, with a full pass 220 ms after a fast one', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark' }, context: { deviceScaleFactor: 2 } });
    const s = await flatState(page);
    const dims = await page.evaluate(() => {
      const cv = document.getElementById('flat');
      return [cv.width, cv.height, cv.style.width, VT.flat.page.map.dpr, VT.flat.page.map.step, VT.flat.page.view.satEvery];
    });
    assert.deepStrictEqual(dims, [Math.floor(s.W * 1.5), Math.floor(s.H * 1.5), s.W + 'px', 1.5, 2, 4000]);
    // Log the table's step and the time of every blend from a fast pass on.
    await page.evaluate(() => {
      const m = VT.flat.page.map, t0 = performance.now();
      let n = m.blends;
      window.__steps = [];
      Object.defineProperty(m, 'blends', { get: () => n,
        set: (v) => { n = v; window.__steps.push([m.step, performance.now() - t0]); } });
      VT.flat.page.render(false);
    });
    await page.waitForFunction(() => window.__steps.some((x) => x[0] === 2), null, { timeout: 15000 })
      .catch(() => {});
    const steps = await page.evaluate(() => window.__steps);
    assert.strictEqual(steps[0][0], 4, 'the fast pass samples every 4 device pixels');
    const full = steps.find((x) => x[0] === 2);
    assert.ok(full && full[1] >= 200, `a full pass follows after 220 ms: ${JSON.stringify(steps)}`);
    assert.strictEqual(await page.evaluate(() => VT.flat.page.map.step), 2);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
});
