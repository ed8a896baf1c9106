'use strict';
// Flat map base imagery in Chromium against the host test build: the stored key, the GIBS
// pictures, the Esri mosaic, dark, failures and the race between two chosen bases.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openFlat, flatState, basePixel, close } = require('./flat-world');

const credit = (page) => page.locator('#basecr').textContent();
// Wait until a base has arrived; on time-out say what the page shows instead.
const waitBase = (page, key) => page.waitForFunction((k) => {
  const p = VT.flat.page;
  return p.state().baseKey === k && !!p.map.base;
}, key, { timeout: 15000 }).catch(async (e) => {
  throw new Error(`${key} did not arrive: ${JSON.stringify(await flatState(page))} ${page.errors.join('; ')} (${e.message})`);
});

describe('flat map base imagery', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('loads Blue Marble for a stored key that is not in the table, and the selector shows it', async () => {
    const { page, asked, gibsUrls } = await openFlat(world, { store: { 'vt.fbase': 'nonsense' } });
    await waitBase(page, 'marble');
    assert.strictEqual(await page.locator('#base').inputValue(), 'marble');
    assert.deepStrictEqual(await page.locator('#base option').allTextContents(), ['Blue Marble relief (NASA)',
      'Yesterday from space (VIIRS)', 'Satellite (Esri)', 'Earth at night', 'Dark (best for overlays)']);
    assert.strictEqual(await credit(page), 'NASA GIBS');
    assert.deepStrictEqual(asked, ['BlueMarble_ShadedRelief_Bathymetry']);
    assert.match(gibsUrls[0], /FORMAT=image\/jpeg/);
    assert.doesNotMatch(gibsUrls[0], /TIME=/);
    const s = await flatState(page);
    assert.strictEqual(s.showLand, false, 'no outline over Blue Marble');
    // The eastern half of the fixture picture is warmer.
    close(await basePixel(page, 90, 45), [90, 122, 150], 4, 'base at 90° E, 45° N');
    close(await basePixel(page, -90, 45), [20, 122, 150], 4, 'base at 90° W, 45° N');
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('vt.fbase')), 'marble');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('empties the credit for dark, shows the outline, and switches it per base on arrival', async () => {
    const { page, gibsUrls } = await openFlat(world, { store: { 'vt.fbase': 'marble' } });
    await waitBase(page, 'marble');
    await page.selectOption('#base', 'dark');
    let s = await flatState(page);
    assert.deepStrictEqual([s.baseKey, s.hasBase, s.showLand], ['dark', false, true]);
    assert.strictEqual(await credit(page), '');
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('vt.fbase')), 'dark');

    await page.selectOption('#base', 'viirs');
    assert.strictEqual(await credit(page), 'NASA GIBS', 'credit at once');
    await waitBase(page, 'viirs');
    assert.strictEqual((await flatState(page)).showLand, false);
    const yesterday = new Date(Date.now() - 86400000).toISOString().slice(0, 10);
    assert.match(gibsUrls[gibsUrls.length - 1], new RegExp(`LAYERS=VIIRS_SNPP_CorrectedReflectance_TrueColor.*TIME=${yesterday}$`));

    // Earth at night: the outline comes on once the picture has arrived.
    await page.selectOption('#base', 'dark');
    await page.selectOption('#base', 'night');
    await waitBase(page, 'night');
    s = await flatState(page);
    assert.strictEqual(s.showLand, true);
    assert.doesNotMatch(gibsUrls[gibsUrls.length - 1], /TIME=/);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('builds the Esri mosaic from 64 level-3 tiles over dark blue', async () => {
    // Row 3, column 4 covers 0° … 45° E from the equator to about 41° N.
    const { page, esriUrls } = await openFlat(world, { store: { 'vt.fbase': 'esri' }, failEsri: ['3/4'] });
    await waitBase(page, 'esri');
    assert.strictEqual(await credit(page), 'Imagery © Esri, Maxar, Earthstar Geographics');
    assert.strictEqual(esriUrls.length, 64);
    const paths = esriUrls.map((u) => new URL(u).pathname).sort();
    assert.strictEqual(paths[0], '/ArcGIS/rest/services/World_Imagery/MapServer/tile/3/0/0');
    assert.strictEqual(paths[63], '/ArcGIS/rest/services/World_Imagery/MapServer/tile/3/7/7');
    assert.strictEqual(new Set(paths).size, 64);
    close(await basePixel(page, 10, 0), [200, 40, 40], 2, 'the mosaic at the equator');
    close(await basePixel(page, 10, 88), [10, 30, 60], 0, 'the polar cap beyond the mosaic');
    close(await basePixel(page, 10, -88), [10, 30, 60], 0, 'the southern cap');
    close(await basePixel(page, 20, 20), [10, 30, 60], 0, 'the square of the failed tile');
    close(await basePixel(page, 20, -20), [200, 40, 40], 2, 'the tile below it');
    assert.strictEqual((await flatState(page)).showLand, false);
    await page.context().close();
  });

  it('drops an Esri mosaic that arrives after Blue Marble was chosen', async () => {
    const { page, esriUrls, release } = await openFlat(world, { store: { 'vt.fbase': 'dark' }, holdEsri: true });
    await page.evaluate(() => {
      const real = VT.mercToEqui;
      // Marked a task later: by then what the page does with the mosaic has run.
      VT.mercToEqui = function (c) { const out = real(c); setTimeout(() => { window.__mosaicDone = true; }); return out; };
    });
    await page.selectOption('#base', 'esri');
    await page.selectOption('#base', 'marble');
    await waitBase(page, 'marble');
    assert.ok(esriUrls.length > 0, 'the Esri tiles were asked for');
    release();
    await page.waitForFunction(() => window.__mosaicDone === true, null, { timeout: 15000 });
    const s = await flatState(page);
    assert.deepStrictEqual([s.baseKey, s.hasBase, s.showLand], ['marble', true, false]);
    close(await basePixel(page, 90, 45), [90, 122, 150], 4, 'still Blue Marble');
    assert.strictEqual(await credit(page), 'NASA GIBS');
    assert.strictEqual(await page.locator('#base').inputValue(), 'marble');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('leaves the disc dark navy with the outline when the base fails, and keeps the credit', async () => {
    const { page } = await openFlat(world, { store: { 'vt.fbase': 'dark' }, failGibs: true });
    await page.waitForFunction(() => VT.flat.page.state().land, null, { timeout: 15000 });
    // Ask for Blue Marble with its load watched: marked a task after it failed, by when the
    // page has dealt with the failure.
    await page.evaluate(() => {
      const real = VT.gibs;
      VT.gibs = function () {
        return real.apply(this, arguments).finally(() => setTimeout(() => { window.__gibsDone = true; }));
      };
    });
    await page.selectOption('#base', 'marble');
    await page.waitForFunction(() => window.__gibsDone === true, null, { timeout: 15000 });
    const s = await flatState(page);
    assert.deepStrictEqual([s.baseKey, s.hasBase, s.showLand], ['marble', false, true]);
    assert.strictEqual(await credit(page), 'NASA GIBS');
    // Middle of the disc, between the grid lines near the pole: the blended picture is navy.
    const cell = await page.evaluate(() => {
      const m = VT.flat.page.map;
      return m.out[Math.floor(m.lh / 2) * m.lw + Math.floor(m.lw / 2) + 20] >>> 0;
    });
    assert.strictEqual(cell, 0xff1a0d06);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
});
