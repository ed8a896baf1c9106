'use strict';
// The globe's picture spheres in Chromium (WebGL through SwiftShader) against the host test
// build: a marker under the GOES-East picture looks as without it, and a picture lies on the
// ground away from the centre of the view.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openGlobe, settle, waitStatus, frames, screenOf, pixelsAround, NONE } = require('./globe-page');

const OUT = path.join(ROOT, 'tests', 'out');
const DARK = Object.assign({ 'vt.base': 'dark' }, NONE);

describe('globe pictures', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('leaves a marker under the GOES-East picture as it looks without it', async () => {
    const { page } = await openGlobe(world, { store: DARK });
    // The fixture's GOES-East picture covers 120° W to 30° W in see-through red.
    await page.evaluate(() => {
      VT.view.points('probe', [{ lat: 10, lng: -75, name: 'Probe', color: '#30ff30', size: 1 }]);
      VT.globe.globe.pointOfView({ lat: 10, lng: -75, altitude: 1.5 }, 0);
    });
    await settle(page, () => VT.globe.markers.drawn().length === 1);
    await frames(page, 5);
    const marker = await screenOf(page, 10, -75, 0.004);
    const beside = await screenOf(page, 10, -65, 0);
    const look = async (name) => {
      const shot = await page.screenshot({ path: path.join(OUT, `globe-marker-${name}.png`) });
      const [m, b] = await pixelsAround(page, shot, [marker, beside], 0);
      return { marker: m[0], beside: b[0] };
    };
    const off = await look('no-picture');
    await page.evaluate(() => VT.globe.engine.toggle('goese', true));
    await waitStatus(page, 'goese', /^updated /);
    await frames(page, 5);
    const on = await look('goes-east');
    assert.ok(on.beside[0] > off.beside[0] + 60, `the picture is on beside the marker: ${off.beside} → ${on.beside}`);
    assert.ok(off.marker[1] > 150 && off.marker[1] > off.marker[0] + 80, `the marker is drawn: ${off.marker}`);
    for (let c = 0; c < 3; c++) assert.ok(Math.abs(on.marker[c] - off.marker[c]) <= 6, `marker pixel ${off.marker} → ${on.marker}`);
    assert.deepStrictEqual(page.errors, []);
  });

  it('lays a picture on the ground: away from the centre its lines fall where the globe puts them', async () => {
    const { page } = await openGlobe(world, { store: DARK });
    // A picture holding a bright meridian at 25° E, three pixels wide, as the GOES-East layer.
    await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = VT.EW; c.height = VT.EH;
      const g = c.getContext('2d');
      g.fillStyle = '#ffff00';
      g.fillRect(Math.round((25 + 180) / 360 * VT.EW) - 1, 0, 3, VT.EH);
      VT.view.raster('goese', c, 1);
      VT.globe.globe.pointOfView({ lat: 0, lng: 0, altitude: 0.5 }, 0);
    });
    await frames(page, 5);
    const shot = await page.screenshot({ path: path.join(OUT, 'globe-picture-aligned.png') });
    for (const lat of [-10, 0, 10]) {
      const ground = await screenOf(page, lat, 25, 0);
      const [row] = await pixelsAround(page, shot, [ground], 12);
      // The middle row of the square, left to right: where the yellow line stands.
      const n = Math.round(Math.sqrt(row.length));
      const mid = row.slice(Math.floor(n / 2) * n, Math.floor(n / 2) * n + n);
      const yellow = mid.map((p, i) => [i, p]).filter(([, [r, g, b]]) => r > 150 && g > 150 && b < 100).map(([i]) => i);
      assert.ok(yellow.length > 0, `the line near ${lat}° N`);
      const centre = (yellow[0] + yellow[yellow.length - 1]) / 2 - (n - 1) / 2;
      assert.ok(Math.abs(centre) <= 1.5, `the line at ${lat}° N stands ${centre} px from the ground's 25° E`);
    }
    assert.deepStrictEqual(page.errors, []);
  });
});
