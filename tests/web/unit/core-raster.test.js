// Picture sources: sun position, the night shading ramp, the aurora grid and
// the addresses and results of the GIBS, RainViewer and US radar loaders.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { VT, internals } = require('../../../www/js/core.js');
const { loadPage, coreInternals } = require('../load');

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not within ${tol} of ${b}`);
const pixel = (data, w, x, y) => Array.from(data.slice((y * w + x) * 4, (y * w + x) * 4 + 4));

describe('VT.sunPos against known sub-solar points', () => {
  // Declination and the longitude offset of the equation of time, from almanac values.
  const cases = [
    ['March equinox noon', '2026-03-20T12:00:00Z', -0.05, 1.86],
    ['June solstice noon', '2026-06-21T12:00:00Z', 23.44, 0.44],
    ['September equinox noon', '2026-09-23T12:00:00Z', -0.19, -1.91],
    ['December solstice noon', '2026-12-21T12:00:00Z', -23.44, -0.47],
    ['epoch noon', '2000-01-01T12:00:00Z', -23.03, 0.82],
  ];
  for (const [label, when, lat, lng] of cases) {
    it(label, () => {
      const p = VT.sunPos(Date.parse(when));
      near(p.lat, lat, 0.05, 'lat');
      near(p.lng, lng, 0.1, 'lng');
    });
  }
  it('midnight UTC puts the Sun near the date line, always inside -180 up to 180', () => {
    const p = VT.sunPos(Date.parse('2026-01-01T00:00:00Z'));
    assert.ok(Math.abs(Math.abs(p.lng) - 180) < 1.5);
    for (let t = Date.parse('2026-05-01T00:00:00Z'), k = 0; k < 200; k++, t += 3600000 * 7.3) {
      const q = VT.sunPos(t);
      assert.ok(q.lng >= -180 && q.lng < 180, `lng ${q.lng}`);
      assert.ok(Math.abs(q.lat) < 23.5);
    }
  });
});

describe('the day and night shading', () => {
  const ramp = [[1, 0], [0.1, 0], [0.05, 44], [0, 88], [-0.05, 131], [-0.1, 175], [-0.9, 175]];
  for (const [c, want] of ramp) {
    it(`opacity ${want} where the zenith cosine is ${c}`, () => assert.strictEqual(internals.nightAlpha(c), want));
  }
  it('is clear under the Sun and 175 on the far side, dark navy everywhere', () => {
    const g = internals.nightGrid({ lat: 0, lng: 0 });
    assert.strictEqual(g.length, 720 * 360 * 4);
    assert.deepStrictEqual(pixel(g, 720, 360, 179), [2, 6, 24, 0]);
    assert.deepStrictEqual(pixel(g, 720, 0, 179), [2, 6, 24, 175]);
    assert.deepStrictEqual(pixel(g, 720, 719, 180), [2, 6, 24, 175]);
    // Poles at an equinox sit on the twilight line.
    const pole = pixel(g, 720, 100, 0)[3];
    assert.ok(pole > 80 && pole < 95, `pole opacity ${pole}`);
  });
  it('follows the Sun to the southern summer', () => {
    const g = internals.nightGrid({ lat: -23.44, lng: 90 });
    assert.strictEqual(pixel(g, 720, 540, 359)[3], 0, 'south pole in daylight');
    assert.strictEqual(pixel(g, 720, 540, 0)[3], 175, 'north pole in night');
  });
});

describe('the aurora grid', () => {
  const cell = (triples, x, y) => pixel(internals.auroraGrid(triples), 360, x, y);
  const GREEN = [60, 255, 110], YELLOW = [255, 255, 120];
  const cases = [
    ['value 3 gives 58', [[10, 60, 3]], 190, 30, [...GREEN, 58]],
    ['value 35 gives 250', [[10, 60, 35]], 190, 30, [...GREEN, 250]],
    ['value 36 gives 255', [[10, 60, 36]], 190, 30, [...GREEN, 255]],
    ['value 50 is still green', [[10, 60, 50]], 190, 30, [...GREEN, 255]],
    ['value 51 is pale yellow', [[10, 60, 51]], 190, 30, [...YELLOW, 255]],
    ['value 2 leaves the cell clear', [[10, 60, 2]], 190, 30, [0, 0, 0, 0]],
    ['longitude 180 lands in column 0', [[180, 0, 10]], 0, 90, [...GREEN, 100]],
    ['longitude 0 lands in column 180', [[0, 0, 10]], 180, 90, [...GREEN, 100]],
    ['longitude 359 lands in column 179', [[359, -90, 10]], 179, 180, [...GREEN, 100]],
    ['latitude 90 is row 0', [[0, 90, 10]], 180, 0, [...GREEN, 100]],
    ['a later triple for the same cell wins', [[5, 5, 80], [5, 5, 4]], 185, 85, [...GREEN, 64]],
  ];
  for (const [label, triples, x, y, want] of cases) {
    it(label, () => assert.deepStrictEqual(cell(triples, x, y), want));
  }
  it('skips rows outside the grid and copes with no list', () => {
    const g = internals.auroraGrid([[0, 91, 50], [0, -91, 50]]);
    assert.ok(g.every((v) => v === 0));
    assert.strictEqual(internals.auroraGrid(undefined).length, 360 * 181 * 4);
  });
});

describe('GIBS and US radar addresses', () => {
  it('writes the GIBS request, with TIME only for a daily layer', () => {
    assert.strictEqual(internals.gibsUrl('VIIRS_Black_Marble', '', 'image/png'),
      'https://gibs.earthdata.nasa.gov/wms/epsg4326/best/wms.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1' +
      '&LAYERS=VIIRS_Black_Marble&STYLES=&SRS=EPSG:4326&BBOX=-180,-90,180,90&WIDTH=4096&HEIGHT=2048' +
      '&FORMAT=image/png&TRANSPARENT=true');
    assert.match(internals.gibsUrl('X', '2026-03-01', 'image/jpeg'), /&FORMAT=image\/jpeg&TRANSPARENT=true&TIME=2026-03-01$/);
    assert.match(internals.gibsUrl('X', ''), /&FORMAT=image\/png&/);
  });
  it('sizes the US radar picture for phones and for the rest', () => {
    assert.deepStrictEqual(internals.nexradSize(false), [2400, 1084]);
    assert.deepStrictEqual(internals.nexradSize(true), [1200, 542]);
  });
  it('keeps the cache-busting number for a whole 5-minute span', () => {
    const start = Date.parse('2026-03-02T10:05:00Z');
    const bust = (t) => internals.nexradUrl(2400, 1084, t).split('&_=')[1];
    assert.strictEqual(bust(start), String(start / 300000));
    assert.strictEqual(bust(start + 299999), bust(start));
    assert.notStrictEqual(bust(start + 300000), bust(start));
    assert.match(internals.nexradUrl(2400, 1084, start), /^https:\/\/mesonet\.agron\.iastate\.edu\/cgi-bin\/wms\/nexrad\/n0q\.cgi\?SERVICE=WMS&REQUEST=GetMap&VERSION=1\.1\.1&LAYERS=nexrad-n0q-900913&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=2400&HEIGHT=1084&FORMAT=image\/png&TRANSPARENT=true&_=\d+$/);
  });
});

describe('RainViewer frames and tiles', () => {
  it('fails with "no radar frame" when there is no past frame', () => {
    for (const index of [{ radar: { past: [] } }, { radar: {} }, {}, null]) {
      assert.throws(() => internals.rainFrame(index), { message: 'no radar frame' });
    }
  });
  it('takes the last past frame', () => {
    assert.deepStrictEqual(internals.rainFrame({ radar: { past: [{ path: '/a' }, { path: '/b', time: 5 }] } }), { path: '/b', time: 5 });
  });
  it('asks 16 tiles of 512 pixels at zoom 2, directly at the index host and through the proxy by path, size, z, x, y', () => {
    const tiles = internals.rainTiles('https://tilecache.rainviewer.com', '/v2/radar/abc123');
    assert.strictEqual(tiles.length, 16);
    assert.deepStrictEqual(new Set(tiles.map((q) => `${q.x},${q.y}`)).size, 16);
    const t = tiles.find((q) => q.x === 3 && q.y === 1);
    assert.strictEqual(t.direct, 'https://tilecache.rainviewer.com/v2/radar/abc123/512/2/3/1/2/1_1.png');
    assert.strictEqual(VT.px('rvtile', t.params), 'proxy.php?k=rvtile&path=%2Fv2%2Fradar%2Fabc123&size=512&z=2&x=3&y=1');
  });
  it('asks only the proxy when the index names no usable host', () => {
    for (const host of ['javascript:alert(1)', '', undefined]) {
      assert.ok(internals.rainTiles(host, '/v2/radar/a').every((t) => t.direct === null));
    }
  });
});

// Loaders in a jsdom page of the web site with VT.get and VT.img replaced by fixtures.
function page({ get, img, now }) {
  const w = loadPage({ scripts: ['js/core.js'], url: 'https://vantorel.example/vantorel/globe.html' });
  const asked = { get: [], img: [] };
  w.VT.get = (direct, key, params, type) => { asked.get.push([direct, key, params, type]); return get(direct, key, params); };
  w.VT.img = (direct, key, params) => { asked.img.push([direct, key, params]); return img(direct, key, params); };
  if (now) w.Date.now = () => now;
  return { w, asked };
}
const picture = { width: 256, height: 256 };

describe('raster loaders', () => {
  it('a daily GIBS layer at 00:30 and at 23:30 UTC on 2 March asks for 1 March', async () => {
    for (const when of ['2026-03-02T00:30:00Z', '2026-03-02T23:30:00Z']) {
      const { w, asked } = page({ img: () => Promise.resolve(picture), now: Date.parse(when) });
      const res = await w.VT.gibs('VIIRS_SNPP_CorrectedReflectance_TrueColor', true, 'image/jpeg');
      assert.deepStrictEqual([res.at, res.day], [Date.parse('2026-03-01T00:00:00Z'), true]);
      assert.match(asked.img[0][0], /&TIME=2026-03-01$/);
      assert.deepStrictEqual(asked.img[0].slice(1), [undefined, undefined], 'no proxy fallback');
      assert.strictEqual(res.canvas.width, 4096);
      assert.strictEqual(res.canvas.height, 2048);
    }
  });
  it('a current GIBS layer is timed by its arrival; a failed picture fails the layer', async () => {
    const ok = page({ img: () => Promise.resolve(picture), now: Date.parse('2026-03-02T10:31:00Z') });
    const res = await ok.w.VT.gibs('VIIRS_Black_Marble', false);
    assert.deepStrictEqual([res.at, res.day], [Date.parse('2026-03-02T10:31:00Z'), undefined]);
    const bad = page({ img: () => Promise.reject(new Error('image failed')) });
    await assert.rejects(bad.w.VT.gibs('VIIRS_Black_Marble', false), { message: 'image failed' });
  });
  it('the US radar asks the Mesonet, then the proxy with w and h', async () => {
    const { w, asked } = page({ img: () => Promise.resolve(picture), now: Date.parse('2026-03-02T10:34:59Z') });
    const res = await coreInternals(w).nexrad();
    assert.strictEqual(res.at, Date.parse('2026-03-02T10:30:00Z'), 'the start of its 5-minute span');
    assert.strictEqual(asked.img[0][1], 'iem');
    assert.deepStrictEqual({ ...asked.img[0][2] }, { w: 2400, h: 1084 });
  });
  it('RainViewer still shows when 5 of the 16 tiles fail, and asks them once more soon', async () => {
    let n = 0;
    const index = { host: 'https://tiles.example', radar: { past: [{ path: '/v2/radar/old', time: 1 }, { path: '/v2/radar/new', time: 1767000000 }] } };
    const { w, asked } = page({
      get: () => Promise.resolve(index),
      img: (direct, key, params) => (params.path === '/v2/radar/new' && n++ < 5 ? Promise.reject(new Error('image failed'))
        : params.path === '/v2/radar/new' ? Promise.resolve(picture) : Promise.reject(new Error('image failed'))),
    });
    const res = await coreInternals(w).rainviewer();
    assert.deepStrictEqual(asked.get[0].slice(0, 2), ['https://api.rainviewer.com/public/weather-maps.json', 'rvmaps']);
    assert.strictEqual(asked.img.filter((a) => a[2].path === '/v2/radar/new').length, 16);
    assert.ok(asked.img.every((a) => a[1] === 'rvtile'));
    assert.strictEqual(res.at, 1767000000 * 1000, 'the frame before has even less to show');
    assert.strictEqual(res.again, 30000);
    assert.strictEqual(res.canvas.width, 4096);
    const second = await coreInternals(w).rainviewer();
    assert.strictEqual(second.again, undefined, 'a frame is asked once more, not again and again');
  });
  it('RainViewer without a frame fails with "no radar frame"', async () => {
    const { w } = page({ get: () => Promise.resolve({ host: 'x', radar: { past: [] } }) });
    await assert.rejects(coreInternals(w).rainviewer(), { message: 'no radar frame' });
  });
  it('the aurora takes the forecast time, or none', async () => {
    const a = page({ get: () => Promise.resolve({ 'Forecast Time': '2026-03-02T10:35:00Z', coordinates: [[0, 60, 20]] }) });
    const res = await coreInternals(a.w).aurora();
    assert.deepStrictEqual([res.at, res.forecast], [Date.parse('2026-03-02T10:35:00Z'), true]);
    assert.deepStrictEqual(a.asked.get[0].slice(0, 2), ['https://services.swpc.noaa.gov/json/ovation_aurora_latest.json', 'ovation']);
    const b = page({ get: () => Promise.resolve({}) });
    assert.strictEqual((await coreInternals(b.w).aurora()).at, null);
  });
});
