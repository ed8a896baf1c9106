// Bad records from outside sources: every reader drops a record whose position is
// missing, null, not a plain decimal number or off the Earth, instead of drawing it
// at 0° or somewhere else, and keeps the good records around it.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { VT, internals } = require('../../../www/js/core.js');
const { loadPage, coreInternals } = require('../load');

describe('degrees and position', () => {
  const cases = [
    [12.5, 12.5], ['12.5', 12.5], [' -0.12 ', -0.12], ['+7', 7], ['.5', 0.5], ['3.', 3], [0, 0], ['0', 0],
    [null, NaN], [undefined, NaN], ['', NaN], ['  ', NaN], ['0x1F', NaN], ['1e3', NaN], ['12,5', NaN],
    ['Infinity', NaN], [Infinity, NaN], [NaN, NaN], [true, NaN], [[1], NaN], [{}, NaN], ['1.2.3', NaN],
  ];
  for (const [v, want] of cases) {
    it(`degrees(${JSON.stringify(v)}) is ${want}`, () => assert.ok(Object.is(internals.degrees(v), want), String(internals.degrees(v))));
  }
  it('position needs both and keeps them on the Earth', () => {
    assert.deepStrictEqual(VT.position('90', -180), [90, -180]);
    assert.deepStrictEqual(VT.position(-90, '180'), [-90, 180]);
    for (const [lat, lng] of [[90.01, 0], [0, 180.5], [0, -181], [null, 10], [10, null], [10, undefined]]) {
      assert.strictEqual(VT.position(lat, lng), null, `${lat}, ${lng}`);
    }
  });
});

// Each reader with one good record between bad ones: [label, read(good, ...bad) → list, bad variants].
const readers = [
  ['radio stations', (recs) => internals.readRadios(recs),
    (lat, lng) => ({ name: 'R', geo_lat: lat, geo_long: lng, url_resolved: '' })],
  ['aircraft', (recs) => internals.readAircraft({ ac: recs }, false),
    (lat, lng) => ({ lat, lon: lng, hex: 'h' })],
  ['earthquakes', (recs) => internals.readQuakes({ features: recs }),
    (lat, lng) => ({ properties: { mag: 3 }, geometry: { coordinates: [lng, lat, 1] } })],
  ['bell towers', (recs) => internals.readBells({ status: ['standing'], t: recs }, 'all'),
    (lat, lng) => [lat, lng, 'T', 0, 1, '', '', ''], (v) => v],
  ['OpenStreetMap elements', (recs) => internals.osmPoints({ elements: recs }, '#fff', 'X'),
    (lat, lng) => ({ type: 'node', id: 1, lat, lon: lng })],
  ['KiwiSDR receivers', (recs) => internals.readKiwis(JSON.stringify(recs)),
    (lat, lng) => ({ name: 'K', gps: `(${lat}, ${lng})` })],
];
const BAD = [[null, 10], [10, null], [undefined, 10], [10, undefined], ['', 10], ['0x1F', 10], [10, 'abc'], [95, 10], [10, 200]];

describe('readers drop records without a usable position', () => {
  for (const [label, read, make] of readers) {
    it(label, () => {
      const bad = BAD.filter(([lat, lng]) => !(label === 'KiwiSDR receivers' && (lat === undefined || lng === undefined)))
        .map(([lat, lng]) => make(lat, lng));
      const list = read([...bad.slice(0, 4), make('47.5', -122.25), ...bad.slice(4)]);
      assert.deepStrictEqual(list.map((p) => [p.lat, p.lng]), [[47.5, -122.25]]);
    });
  }

  it('text sources: NEXRAD sites take decimal LAT and LON only', () => {
    const table = [
      'ICAO NAME     LAT       LON',
      '---- -------- --------- ----------',
      'KAAA GOOD     45.5      -98.25',
      'KBBB HEX      0x1F      -98.25',
      'KCCC NOLON    45.5',
      'KDDD BADLON   45.5      x',
      'KEEE FAR      45.5      -198.0',
    ].join('\n');
    assert.deepStrictEqual(internals.readNexrad(table).map((p) => [p.name, p.lat, p.lng]), [['KAAA GOOD', 45.5, -98.25]]);
  });

  it('text sources: seismometer lines with empty or odd fields are dropped', () => {
    const text = ['IU|GOOD|34.9|-106.4|1850|Site A|x', 'IU|EMPTY||-106.4|1850|Site B|x', 'IU|NOLON|34.9||1850|Site C|x',
      'IU|HEX|0x10|5|0|Site D|x', 'IU|FAR|34.9|-300|0|Site E|x'].join('\n');
    assert.deepStrictEqual(internals.readFdsn(text).map((p) => p.name), ['IU.GOOD Site A']);
  });

  it('XML source: buoys without lat or lon attributes are dropped, not put at 0°', () => {
    const w = loadPage({ scripts: ['js/core.js'] });
    const xml = '<stations><station id="a" lat="1.5" lon="-2.5"/><station id="nolat" lon="3"/>' +
      '<station id="nolon" lat="3"/><station id="empty" lat="" lon=""/><station id="odd" lat="1e1" lon="1"/></stations>';
    assert.deepStrictEqual(Array.from(coreInternals(w).readBuoys(xml), (p) => [p.name, p.lat, p.lng]), [['a ', 1.5, -2.5]]);
  });
});

describe('sizes and heights from outside numbers are bounded', () => {
  const quake = (mag) => internals.readQuakes({ features: [{ properties: { mag }, geometry: { coordinates: [0, 0, 0] } }] })[0];
  const sizes = [[1e308, 10 / 3], [12, 10 / 3], [9.5, 9.5 / 3], [-3, 0.25], ['big', 0.25]];
  for (const [mag, size] of sizes) {
    it(`a magnitude of ${mag} gives a dot of size ${size.toFixed(3)}`, () => assert.strictEqual(quake(mag).size, size));
  }
  it('an aircraft claiming 1e308 ft stands no higher than 150000 ft', () => {
    const [p] = internals.readAircraft({ ac: [{ lat: 1, lon: 1, alt_baro: 1e308 }] });
    assert.strictEqual(p.alt, 150000 * 0.0003048 / 6371);
  });
});

describe('aurora triples', () => {
  const cell = (grid, lng, lat) => grid[((90 - lat) * 360 + ((lng + 180) % 360)) * 4 + 3];
  it('skips malformed triples and null coordinates instead of failing or lighting the equator', () => {
    const grid = internals.auroraGrid([null, 7, [0, null, 40], [null, 0, 40], [0], ['x', 60, 40], [10, 60, null], [0, 60, 20]]);
    assert.strictEqual(cell(grid, 0, 60), 160, 'the good triple is drawn');
    assert.strictEqual(cell(grid, 0, 0), 0, 'no equator cell from a null latitude');
    let lit = 0;
    for (let i = 3; i < grid.length; i += 4) if (grid[i]) lit++;
    assert.strictEqual(lit, 1);
  });
});

describe('an answer that is not its format fails instead of showing an empty list', () => {
  const w = loadPage({ scripts: ['js/core.js'] });
  const PAGE = '<!DOCTYPE html><html><head><title>503</title></head><body><p>Service | temporarily | unavailable | a | b | c</p></body></html>';
  const cases = [
    ['KiwiSDR list', (t) => internals.readKiwis(t), [PAGE, '\ufeff  <html>[1]</html>', 'no list here']],
    ['NEXRAD sites', (t) => internals.readNexrad(t), [PAGE, 'Maintenance until 12:00', '']],
    ['seismometers', (t) => internals.readFdsn(t), [PAGE, 'Error 413: request too large\nTry later', '']],
    ['buoys', (t) => coreInternals(w).readBuoys(t), [PAGE, '<?xml version="1.0"?><error>busy</error>', 'plain text']],
  ];
  for (const [label, read, texts] of cases) {
    it(label, () => {
      for (const t of texts) assert.throws(() => read(t), (e) => e.kind === 'format', JSON.stringify(t));
    });
  }
  it('a real list that happens to be empty is still an empty list', () => {
    assert.deepStrictEqual(internals.readFdsn('#Network | Station | Latitude | Longitude | Elevation | SiteName\n'), []);
    assert.strictEqual(coreInternals(w).readBuoys('<?xml version="1.0"?><stations count="0"></stations>').length, 0);
    assert.deepStrictEqual(internals.readKiwis('var kiwisdr_com = [];'), []);
  });
});
