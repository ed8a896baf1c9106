// The layer engine and panel in Chromium with the real loaders: on a first visit the
// default layers load through the host's proxy from the fixture sources, and the
// panel's search hides rows on screen.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openCorePage } = require('./core-ui-page');

const OUT = path.join(ROOT, 'tests', 'out');

// A view that only records what the engine hands it.
function startRecordingView() {
  window.calls = [];
  const view = {
    raster(id, canvas, op) { calls.push(['raster', id, canvas.width, canvas.height, op]); },
    points(id, list, moving) { calls.push(['points', id, list.length, !!moving]); },
    clear(id) { calls.push(['clear', id]); },
    opacity(id, v) { calls.push(['opacity', id, v]); },
    bounds() { return { s: 40, n: 50, w: -10, e: 10, span: 20 }; },
    center() { return { lat: 45, lng: 0 }; },
  };
  window.eng = VT.engine(view);
  VT.panel(document.getElementById('lp'), window.eng);
  window.eng.start();
}

describe('layer panel in the browser', () => {
  let world;
  before(async () => {
    world = await startWorld();
    fs.mkdirSync(OUT, { recursive: true });
  });
  after(async () => { if (world) await world.close(); });

  it('loads the first-visit layers and shows their status lines', async () => {
    const page = await openCorePage(world, { body: '<div class="stage" style="height:100vh"><aside id="lp" class="lp"></aside></div>' });
    await page.evaluate(startRecordingView);
    const ticked = await page.$$eval('#lp input[type="checkbox"]:checked', (els) => els.map((e) => e.dataset.id));
    assert.deepStrictEqual(ticked, ['rain', 'quakeday', 'term', 'bigradar']);   // in panel order

    const st = (id) => page.$eval(`[data-st="${id}"]`, (el) => [el.textContent, el.className]);
    await page.waitForFunction(() => ['rain', 'term', 'quakeday', 'bigradar'].every((id) =>
      !/ld/.test(document.querySelector(`[data-st="${id}"]`).className)), null, { timeout: 60000 });
    const [rain, term, quakes, radars] = [await st('rain'), await st('term'), await st('quakeday'), await st('bigradar')];
    assert.strictEqual(rain[1], 'st ok', `rain: ${rain[0]}`);
    assert.match(rain[0], /^updated (\d{1,2} [A-Z][a-z]{2}( \d{4})? )?\d\d:\d\d$/, 'the frame\'s local time, with its date when not today');
    assert.deepStrictEqual(term, ['updated now', 'st ok']);
    assert.strictEqual(quakes[1], 'st ok', `quakeday: ${quakes[0]}`);
    assert.match(quakes[0], /^[\d,.\s]+ shown$/);
    assert.strictEqual(radars[1], 'st ok', `bigradar: ${radars[0]}`);
    assert.match(radars[0], /^[\d,.\s]+ shown$/);

    const rasters = await page.evaluate(() => calls.filter((c) => c[0] === 'raster'));
    const size = await page.evaluate(() => [VT.EW, VT.EH]);
    for (const r of rasters) assert.deepStrictEqual(r.slice(2, 4), size);
    await page.screenshot({ path: path.join(OUT, 'core-ui-panel.png') });
    assert.deepStrictEqual(page.errors, []);
  });

  it('shows six rows for "radar" and reports an Overpass layer that needs a closer view', async () => {
    const page = await openCorePage(world, { body: '<div class="stage" style="height:100vh"><aside id="lp" class="lp"></aside></div>' });
    await page.evaluate(() => localStorage.setItem('vt.layers.v1', '{"on":[],"op":{}}'));
    await page.evaluate(startRecordingView);
    await page.fill('#lpq', 'radar');
    const visible = await page.$$eval('#lp .lp-l', (rows) => rows.filter((r) => r.offsetParent !== null)
      .map((r) => r.querySelector('[data-id]').dataset.id));
    assert.deepStrictEqual(visible, ['rain', 'nexrad', 'nexradsites', 'earthobs', 'bigradar', 'osmradar']);
    assert.strictEqual(await page.$$eval('#lp .lp-g', (gs) => gs.filter((g) => g.offsetParent !== null).length), 9);

    // The view spans 20 degrees; the power layer loads only below 3.
    await page.fill('#lpq', '');
    await page.check('[data-id="osmpower"]');
    // Out of range is a hint (neutral), not a red failure.
    await page.waitForFunction(() => document.querySelector('[data-st="osmpower"]').className === 'st hint');
    assert.strictEqual(await page.textContent('[data-st="osmpower"]'),
      'zoom in closer to load these (they come from OpenStreetMap for the area on screen)');
    assert.deepStrictEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('vt.layers.v1')).on), ['osmpower']);
    await page.click('.lp-none');
    assert.strictEqual(await page.textContent('[data-st="osmpower"]'), '');
    assert.deepStrictEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('vt.layers.v1')).on), []);
  });
});
