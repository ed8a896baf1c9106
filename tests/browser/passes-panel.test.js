'use strict';
// "Passes over me" on the globe in Chromium against the host test build, on a pinned page
// clock: a place picked on the globe, the next passes of the stations worked out in the
// orbit worker and listed with times and directions that satellite.js's look angles on the
// page confirm, a pass opening its satellite's card, and "overhead now" kept by the ticks.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openGlobe, settle, waitStatus, frames } = require('./globe-page');

const NOW = Date.parse('2026-12-21T18:00:00Z');
const STORE = { 'vt.base': 'dark', 'vt.layers.v1': JSON.stringify({ on: ['stations'], op: {} }) };

describe('passes over my place', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('lists the stations\' passes over a place picked on the globe, as satellite.js sees them', async () => {
    const { page } = await openGlobe(world, { store: STORE });
    await waitStatus(page, 'stations', /^2 shown$/);
    await page.evaluate(() => document.getElementById('passbtn').click());
    await page.waitForSelector('#passes:not([hidden])');
    await page.click('#passes [data-p="pick"]');
    const box = await page.locator('#view canvas').boundingBox();
    const centre = await page.evaluate(() => VT.globe.globe.toGlobeCoords(
      VT.globe.globe.renderer().domElement.clientWidth / 2, VT.globe.globe.renderer().domElement.clientHeight / 2));
    // The globe finds what lies under the pointer frame by frame: hover, then click.
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await frames(page, 5);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => /picked on the map/.test(document.querySelector('#passes .ps-place').textContent));
    // The globe's own click needs a running clock; from here on the page's clock is pinned
    // and the passes are worked out again, from that instant, when the panel opens again.
    await page.clock.setFixedTime(NOW);
    await page.click('#passes [data-p="x"]');
    await page.evaluate(() => document.getElementById('passbtn').click());
    await page.waitForFunction((t) => /passes of 2 satellites in the next 24 hours$/.test(document.querySelector('#passes .ps-st').textContent) &&
      VT.globe.passes.passes().length && VT.globe.passes.passes().every((p) => p.rise >= t - 60000), NOW, { timeout: 120000 });
    const place = await page.$eval('#passes .ps-place', (e) => e.textContent);
    assert.match(place, /picked on the map/);

    // Every listed pass against satellite.js's look angles on the page.
    const check = await page.evaluate(([lat, lng]) => {
      const obs = { latitude: lat * Math.PI / 180, longitude: lng * Math.PI / 180, height: 0 };
      const look = (sat, t) => {
        const when = new Date(t), pv = satellite.propagate(sat.satrec, when);
        const l = satellite.ecfToLookAngles(obs, satellite.eciToEcf(pv.position, satellite.gstime(when)));
        return { el: l.elevation * 180 / Math.PI, az: l.azimuth * 180 / Math.PI };
      };
      const shown = VT.globe.passes.passes();
      return {
        rows: document.querySelectorAll('#passes tbody tr').length,
        n: shown.length,
        off: shown.filter((p) => Math.abs(look(p.sat, p.peak).el - p.el) > 1 || Math.abs(look(p.sat, p.rise).el) > 1 ||
          Math.abs(look(p.sat, p.set).el) > 1).length,
        names: [...new Set(shown.map((p) => p.sat.name))].sort(),
        inDay: shown.every((p) => p.rise >= Date.now() - 60000 && p.set <= Date.now() + 86400000),
        firstRow: document.querySelector('#passes tbody tr').textContent,
      };
    }, [centre.lat, centre.lng]);
    assert.ok(check.n > 0, 'passes listed');
    assert.deepStrictEqual([check.rows, check.off, check.inDay], [check.n, 0, true]);
    assert.deepStrictEqual(check.names, ['FIXSAT STATIONS 1', 'FIXSAT STATIONS 2']);
    // Name, then rise, highest and set (a time, with its date when not today, and a direction), then how it is seen.
    const C = '(N|NNE|NE|ENE|E|ESE|SE|SSE|S|SSW|SW|WSW|W|WNW|NW|NNW)', T = '(\\d+ [A-Z][a-z]{2} )?\\d\\d:\\d\\d';
    assert.match(check.firstRow, new RegExp(`^FIXSAT STATIONS \\d${T} ${C}${T} \\d+° ${C}${T} ${C}(Visible|Not visible)`));

    await page.click('#passes tbody tr button');
    await page.waitForFunction(() => !document.getElementById('card').hidden);
    assert.match(await page.$eval('#card', (c) => c.textContent), /FIXSAT STATIONS/);
    assert.deepStrictEqual(page.errors, []);
  });

  it('keeps "overhead now" current tick by tick', async () => {
    const { page } = await openGlobe(world, { store: STORE });
    await waitStatus(page, 'stations', /^2 shown$/);
    await page.evaluate(() => document.getElementById('passbtn').click());
    // The place right under the first station: it stands overhead there now.
    await page.evaluate(() => { const s = VT.globe.engine.data.stations[0]; VT.globe.passes.place(s.lat, s.lng, 'under it'); });
    await settle(page, () => /FIXSAT STATIONS 1 \d+°/.test(document.querySelector('#passes .ps-over').textContent));
    const first = await page.$eval('#passes .ps-over', (e) => e.textContent);
    assert.match(first, /^FIXSAT STATIONS 1 (8\d|90)°/);
    // A few ticks later it has moved on, and the list says so.
    await settle(page, () => !/FIXSAT STATIONS 1 (8\d|90)°/.test(document.querySelector('#passes .ps-over').textContent));
    const later = await page.$eval('#passes .ps-over', (e) => e.textContent);
    assert.notStrictEqual(later, first);
    assert.deepStrictEqual(page.errors, []);
  });
});
