'use strict';
// The globe's pictures under the clock in Chromium (WebGL through SwiftShader) against the
// host test build: a step swaps the maps of the layers' spheres, and a second visit to an
// instant already loaded, or a visit to one play loaded ahead, makes no sphere, sends no
// texture and makes no mipmap.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { open, glCounts } = require('./clock-world');

const ON = ['term', 'goese'];
const STORE = { 'vt.base': 'dark', 'vt.layers.v1': JSON.stringify({ on: ON, op: {} }) };

// Move the clock to t and wait until both layers show it; then what the spheres show.
async function visit(page, t) {
  const label = new Date(t).toISOString().slice(11, 16);
  await page.evaluate((at) => VT.globe.bar.set(at), t);
  await page.waitForFunction(([on, lab]) => on.every((id) => {
    const el = document.querySelector(`[data-st="${id}"]`);
    return el && /\bok\b/.test(el.className) && el.textContent.includes(lab);
  }), [ON, label]);
  // Two frames drawn: what the step sent to the GPU has gone.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate((on) => on.map((id) => {
    const m = VT.globe.meshes.get(id);
    return { sphere: m.uuid, geometry: m.geometry.uuid, map: m.material.map.uuid, size: m.material.map.userData.size };
  }), ON);
}

describe('globe pictures under the clock', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('swaps the maps of the spheres at each step, and sends nothing for an instant already loaded or loaded ahead', async () => {
    const { page } = await open(world, 'globe.html', { store: STORE, flowing: true });
    await page.waitForFunction((on) => on.every((id) => /\bok\b/.test(document.querySelector(`[data-st="${id}"]`).className)), ON);
    const span = await page.evaluate(() => VT.clock.playSpan(Date.now()));
    const instants = span.slice(-4, -1);
    await glCounts(page);
    const first = [];
    for (const t of instants) first.push(await visit(page, t));
    const loaded = await glCounts(page);
    const again = [];
    for (const t of instants) again.push(await visit(page, t));
    const revisited = await glCounts(page);

    const spheres = new Set(first.concat(again).flat().map((s) => s.sphere + ' ' + s.geometry));
    assert.strictEqual(spheres.size, ON.length, 'one sphere and geometry per layer for every step');
    for (let k = 0; k < ON.length; k++) {
      const maps = first.map((v) => v[k].map);
      assert.strictEqual(new Set(maps).size, instants.length, `${ON[k]}: a map of its own for each instant`);
      assert.deepStrictEqual(again.map((v) => v[k].map), maps, `${ON[k]}: the same maps at the second visit`);
    }
    assert.deepStrictEqual(first[0].map((s) => s.size), [[1024, 512], [2048, 1024]], 'kept frames: the day and night halves at 1024, GOES-East at 2048');
    assert.ok(loaded.uploads > 0 && loaded.mipmaps > 0, `the first visits sent their pictures: ${JSON.stringify(loaded)}`);
    assert.deepStrictEqual(revisited, loaded, 'nothing sent, made or kept again on the second visit');

    // An instant that play loads ahead sends its pictures then, and its step sends nothing.
    await page.evaluate((t) => VT.globe.engine.preload(t), span[span.length - 5]);
    const ahead = await glCounts(page);
    assert.ok(ahead.uploads > revisited.uploads && ahead.mipmaps > revisited.mipmaps, 'loaded ahead: its pictures sent');
    await visit(page, span[span.length - 5]);
    assert.deepStrictEqual(await glCounts(page), ahead, 'its step sends nothing');
    assert.deepStrictEqual(page.errors, []);
  });
});
