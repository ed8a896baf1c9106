'use strict';
// The orbit worker in Chromium against the host test build: the satellites it moves stand
// exactly where satellite.js puts them on the page's own thread, a tick propagates nothing
// on the page's thread, and without a worker the layers load and move all the same.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openGlobe, waitStatus, settle } = require('./globe-page');
const { shellTle } = require('../fixture/web/globe/sats');

const AT = Date.UTC(2026, 11, 21, 13, 7, 30);
const STORE = { 'vt.base': 'dark', 'vt.layers.v1': JSON.stringify({ on: ['starlink'], op: {} }) };

// Move the layer's list to AT through VT.orbits and compare every record and dot place with
// satellite.js and the globe's point rule run here on the page's thread.
function compareAt(page) {
  return page.evaluate((t) => new Promise((done) => {
    const list = VT.globe.engine.data.starlink;
    VT.orbits.move(list, t, (scene) => {
      const when = new Date(t), gmst = satellite.gstime(when), off = [], p = [0, 0, 0];
      list.forEach((s, i) => {
        const pv = satellite.propagate(s.satrec, when), g = satellite.eciToGeodetic(pv.position, gmst);
        const lat = satellite.degreesLat(g.latitude), lng = satellite.degreesLong(g.longitude);
        VT.globePoint(lat, lng, s.alt, p, 0);
        const want = [lat, lng, g.height, ...p.map(Math.fround)];
        const got = [s.lat, s.lng, s.altkm, scene[i * 3], scene[i * 3 + 1], scene[i * 3 + 2]];
        if (want.some((w, k) => w !== got[k])) off.push({ i, want, got });
      });
      done({ n: list.length, off: off.slice(0, 3), inWorker: VT.orbits.inWorker(), transferred: scene instanceof Float32Array });
    });
  }), AT);
}

// Propagations on the page's thread during the next tick of the starlink layer.
function pageThreadPropagations(page) {
  return page.evaluate(() => new Promise((done) => {
    let n = 0;
    const propagate = satellite.propagate, move = VT.orbits.move;
    satellite.propagate = function () { n++; return propagate.apply(this, arguments); };
    VT.orbits.move = function (list, at, then) {
      move.call(this, list, at, (scene) => {
        then(scene);
        satellite.propagate = propagate;
        VT.orbits.move = move;
        done({ n, list: list.length });
      });
    };
  }));
}

describe('orbit worker', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('places every satellite exactly where satellite.js does on the page, and a tick propagates nothing there', async () => {
    const { page } = await openGlobe(world, { store: STORE, tle: shellTle(500) });
    await waitStatus(page, 'starlink', /^500 shown$/);
    const cmp = await compareAt(page);
    assert.deepStrictEqual(cmp, { n: 500, off: [], inWorker: true, transferred: true });
    const tick = await pageThreadPropagations(page);
    assert.deepStrictEqual(tick, { n: 0, list: 500 }, 'the tick moved the layer in the worker');
    assert.deepStrictEqual(page.errors, []);
  });

  it('without a worker, loads and moves the layer on the page\'s thread', async () => {
    const { page } = await openGlobe(world, { store: STORE, tle: shellTle(50), init: () => { delete window.Worker; } });
    await waitStatus(page, 'starlink', /^50 shown$/);
    const cmp = await compareAt(page);
    assert.deepStrictEqual(cmp, { n: 50, off: [], inWorker: false, transferred: true });
    const before = await page.evaluate(() => VT.globe.engine.data.starlink[0].lng);
    const tick = await pageThreadPropagations(page);
    assert.deepStrictEqual(tick, { n: 50, list: 50 }, 'the tick propagated on the page');
    await settle(page, () => VT.globe.markers.drawn().length === 50);
    const after = await page.evaluate(() => ({ lng: VT.globe.engine.data.starlink[0].lng, drawn: VT.globe.markers.drawn().length }));
    assert.notStrictEqual(after.lng, before, 'the tick moved it');
    assert.strictEqual(after.drawn, 50);
    assert.deepStrictEqual(page.errors, []);
  });
});
