// Satellites: the element-set walk, display heights, position updates in place,
// ground tracks and the merged navigation layer.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const satellite = require('../../../www/lib/satellite.min.js');
const { VT, internals } = require('../../../www/js/core.js');
const { loadPage, coreInternals } = require('../load');

globalThis.satellite = satellite;
const near = (a, b, tol, what = '') => assert.ok(Math.abs(a - b) <= tol, `${what} ${a} is not within ${tol} of ${b}`);

// Hand-made element sets with their epoch at 2026-03-01 12:00 UTC.
const EPOCH = Date.UTC(2026, 2, 1, 12);
const SETS = {
  low: ['LOW ORBITER', '1 25544U 98067A   26060.50000000  .00016717  00000-0  10270-3 0  9005',
    '2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532  1234'],
  geo: ['GEO BIRD', '1 99001U 20001A   26060.50000000  .00000000  00000-0  00000-0 0  9990',
    '2 99001   0.0500 100.0000 0001000 200.0000 150.0000  1.00273791  1000'],
  five: ['OLD TIMER', '1 00005U 58002B   26060.50000000  .00000023  00000-0  28098-4 0  9990',
    '2 00005  34.2500 100.0000 1845000 200.0000 150.0000 10.85000000 50000'],
};
const text = (...names) => names.map((n) => SETS[n].join('\n')).join('\n');

describe('display height', () => {
  const cases = [[420, 0.0659], [1999, 0.3138], [2000, 0.31], [20200, 0.7385], [35786, 1.1055], [0, 0]];
  for (const [km, alt] of cases) {
    it(`${km} km stands ${alt} globe radii high`, () => near(internals.displayAlt(km), alt, 0.00005));
  }
});

describe('the element-set walk', () => {
  const names = (t) => internals.readTle(t, '#fff', satellite).map((s) => s.name);
  const cases = [
    ['three sets', text('low', 'geo', 'five'), ['LOW ORBITER', 'GEO BIRD', 'OLD TIMER']],
    ['blank lines and CRLF between sets', `\r\n${SETS.low.join('\r\n')}\r\n\r\n\n  ${SETS.geo.join('  \n')}\n\n`, ['LOW ORBITER', 'GEO BIRD']],
    ['one stray first line puts every triple out of step', `STRAY\n${text('low', 'geo')}`, []],
    ['two lines only', SETS.low.slice(1).join('\n'), []],
    ['a trailing incomplete triple is ignored', `${text('low')}\nHALF\n${SETS.geo[1]}`, ['LOW ORBITER']],
    ['a set whose second line is not line 1 is skipped', `BAD\n${SETS.geo[2]}\n${SETS.geo[1]}\n${text('five')}`, ['OLD TIMER']],
  ];
  for (const [label, t, want] of cases) {
    it(label, () => assert.deepStrictEqual(names(t), want));
  }
  it('a set the library refuses costs only that satellite', () => {
    const picky = { twoline2satrec: (a, b) => { if (a.includes('99001')) throw new Error('bad set'); return satellite.twoline2satrec(a, b); } };
    assert.deepStrictEqual(internals.readTle(text('low', 'geo', 'five'), '#abc', picky).map((s) => [s.name, s.color, s.size, s.sat]),
      [['LOW ORBITER', '#abc', 0.3, 1], ['OLD TIMER', '#abc', 0.3, 1]]);
  });
});

describe('VT.satMove', () => {
  const group = () => internals.readTle(text('low', 'geo', 'five'), '#fff', satellite);
  it('sets position, heights, card and link in the same records', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const list = group();
    const [low, geo, five] = list;
    VT.satMove(list);
    assert.strictEqual(list[0], low, 'records are updated in place');
    for (const s of list) {
      assert.ok(Number.isFinite(s.lat) && Math.abs(s.lat) <= 90, s.name);
      assert.ok(s.lng >= -180 && s.lng <= 180, s.name);
    }
    near(low.altkm, 420, 15, 'low altkm');
    near(low.alt, low.altkm / 6371, 1e-12);
    near(geo.altkm, 35786, 30, 'geo altkm');
    near(geo.alt, 1.1055, 0.01, 'geo alt');
    near(geo.lat, 0, 0.1, 'geo lat');
    const fmt = new Intl.NumberFormat();
    assert.match(geo.info, new RegExp(`^<b>GEO BIRD</b><br>NORAD 99001<br>Altitude ${fmt.format(Math.round(geo.altkm))} km<br>Speed 3\\.0\\d km/s$`));
    assert.match(low.info, /<br>Speed 7\.[5-7]\d km\/s$/);
    assert.match(five.info, /<br>NORAD 00005<br>/);
    assert.strictEqual(five.url, 'https://www.n2yo.com/satellite/?s=5');
    assert.strictEqual(geo.url, 'https://www.n2yo.com/satellite/?s=99001');
  });
  it('hides a satellite the library cannot compute, keeps it in the list, and recovers', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const list = group();
    const broken = { name: 'BROKEN', satrec: null, sat: 1 };
    const decayed = { name: 'DECAYED', satrec: satellite.twoline2satrec('1 garbage', '2 garbage'), sat: 1 };
    list.push(broken, decayed);
    VT.satMove(list);
    assert.strictEqual(list.length, 5);
    assert.ok(Number.isNaN(broken.lat));
    assert.ok(Number.isNaN(decayed.lat));
    assert.ok(Number.isFinite(list[0].lat));
    broken.satrec = list[0].satrec;
    VT.satMove(list);
    assert.strictEqual(broken.lat, list[0].lat);
  });
  it('takes one instant for the whole list', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const a = group(), b = group();
    VT.satMove(a);
    t.mock.timers.tick(60000);
    VT.satMove(b);
    VT.satMove(a);
    assert.deepStrictEqual(a.map((s) => s.lat), b.map((s) => s.lat));
  });
});

describe('satellite card text', () => {
  it('follows the latest update, is enumerable and can be replaced', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const [five] = internals.readTle(text('five'), '#fff', satellite);
    assert.strictEqual(five.info, undefined, 'nothing before the first update');
    VT.satMove([five]);
    const first = five.info;
    t.mock.timers.tick(20 * 60000);
    VT.satMove([five]);
    assert.notStrictEqual(five.info, first, 'the eccentric orbit changes height');
    assert.match(five.info, new RegExp(`Altitude ${new Intl.NumberFormat().format(Math.round(five.altkm))} km`));
    assert.ok(Object.keys(five).includes('info'));
    assert.ok(!Object.keys(five).includes('kms'));
    assert.strictEqual(JSON.parse(JSON.stringify({ ...five, satrec: null })).info, five.info);
    five.info = 'replaced';
    assert.strictEqual(five.info, 'replaced');
  });
  it('a record made elsewhere gets the same card', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const [made] = internals.readTle(text('geo'), '#fff', satellite);
    const plain = { name: 'GEO BIRD', satrec: made.satrec, sat: 1 };
    VT.satMove([made, plain]);
    assert.strictEqual(plain.info, made.info);
    assert.strictEqual(plain.url, made.url);
  });
  it('writes numbers as the browser does', () => {
    const fmt = new Intl.NumberFormat();
    for (const n of [0, 7, 420, 999, 1000, 1001, 35786, 100000, 1234567, 1000000007]) {
      assert.strictEqual(internals.grouped(n), fmt.format(n), String(n));
    }
    for (const x of [7.6649, 7.665, 3.0749, 0.004, 10, 9.999, 0.1]) {
      assert.strictEqual(internals.twoDecimals(x), x.toFixed(2), String(x));
    }
  });
});

describe('VT.track', () => {
  it('returns 101 samples for 100 minutes, all at the current display height', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const [low] = internals.readTle(text('low'), '#fff', satellite);
    VT.satMove([low]);
    const track = VT.track(low, 100);
    assert.strictEqual(track.length, 101);
    assert.deepStrictEqual(track[0].slice(0, 2), [low.lat, low.lng]);
    assert.ok(track.every((p) => p[2] === low.alt));
    assert.strictEqual(VT.track(low).length, 101, 'minutes defaults to 100');
    assert.strictEqual(VT.track(low, 10).length, 11);
    // A low orbit circles once in about 93 minutes: it comes back near its start.
    const lats = track.map((p) => p[0]);
    assert.ok(Math.max(...lats) > 45 && Math.min(...lats) < -45);
  });
  it('leaves out the minutes at which the library throws', (t) => {
    t.mock.timers.enable({ apis: ['Date'], now: EPOCH });
    const [low] = internals.readTle(text('low'), '#fff', satellite);
    const real = satellite.propagate;
    satellite.propagate = (rec, date) => {
      if (((date - EPOCH) / 60000) % 10 === 5) throw new Error('no');
      return real(rec, date);
    };
    try { assert.strictEqual(VT.track(low, 100).length, 91); } finally { satellite.propagate = real; }
  });
});

describe('satellite layers', () => {
  function page(answers) {
    const w = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js'] });
    const asked = [];
    w.VT.get = (direct, key, params, type) => {
      asked.push({ direct, key, params: { ...params }, type });
      const a = answers[params.g];
      return a instanceof Error ? Promise.reject(a) : Promise.resolve(a);
    };
    return { w, asked };
  }
  it('loads a group from CelesTrak, then the proxy by group, with positions already set', async () => {
    const { w, asked } = page({ stations: text('low') });
    const list = await coreInternals(w).sats('stations', '#ffffff')();
    assert.deepStrictEqual(asked, [{ direct: 'https://celestrak.org/NORAD/elements/gp.php?GROUP=stations&FORMAT=tle', key: 'celestrak', params: { g: 'stations' }, type: 'text' }]);
    assert.strictEqual(list.length, 1);
    assert.strictEqual(list[0].color, '#ffffff');
    assert.ok(typeof list[0].info === 'string' && 'lat' in list[0]);
  });
  it('fails with "no satellites returned" when no set is accepted', async () => {
    for (const t of [`STRAY\n${text('low')}`, SETS.low.slice(1).join('\n'), '']) {
      const { w } = page({ amateur: t });
      await assert.rejects(coreInternals(w).sats('amateur', '#fdffb6')(), { message: 'no satellites returned' });
    }
  });
  it('the navigation layer shows the other groups when GLONASS fails', async () => {
    const { w, asked } = page({ 'gps-ops': text('low'), 'glo-ops': new Error('HTTP 502'), galileo: text('geo'), beidou: text('five') });
    const list = await w.VT.byId.gnss.load({ bounds: null, center: { lat: 0, lng: 0 } });
    assert.deepStrictEqual(asked.map((a) => a.params.g).sort(), ['beidou', 'galileo', 'glo-ops', 'gps-ops']);
    assert.deepStrictEqual(Array.from(list, (s) => [s.name, s.color]), [['LOW ORBITER', '#80ffdb'], ['GEO BIRD', '#a0c4ff'], ['OLD TIMER', '#ffd6a5']]);
    assert.deepStrictEqual([...list.missing], ['GLONASS'], 'the missing group is named');
  });
  it('four failed groups fail the navigation layer with the first error', async () => {
    const fail = new Error('timed out');
    const { w } = page({ 'gps-ops': fail, 'glo-ops': fail, galileo: '', beidou: fail });
    await assert.rejects(w.VT.byId.gnss.load({}), fail);
  });
  it('names every group that failed, in order, and keeps none when all answer', async () => {
    const { w } = page({ 'gps-ops': new Error('x'), 'glo-ops': text('low'), galileo: '', beidou: new Error('y') });
    const list = await w.VT.byId.gnss.load({});
    assert.deepStrictEqual([...list.missing], ['GPS', 'Galileo', 'BeiDou']);
    const all = await page({ 'gps-ops': text('low'), 'glo-ops': text('low'), galileo: text('geo'), beidou: text('five') }).w.VT.byId.gnss.load({});
    assert.strictEqual(all.missing, undefined);
  });
});

describe('names beside satellites', () => {
  it('names each dot in order, leaving out a dot within 16 px of one named and dots without a name, at most 40', () => {
    const cases = [
      ['one', [[10, 10, 'ISS', 10]], ['ISS']],
      // A craft docked at the station stands on the same spot; the first named keeps its place.
      ['docked', [[10, 10, 'ISS', 10], [12, 14, 'SOYUZ', 10], [10, 27, 'FAR ENOUGH', 10]], ['ISS', 'FAR ENOUGH']],
      ['apart on one axis', [[0, 0, 'A', 6], [16, 0, 'B', 6], [0, 16, 'C', 6], [15.9, 15.9, 'D', 6]], ['A', 'B', 'C']],
      ['no name', [[0, 0, '', 6], [2, 2, 'named', 6]], ['named']],
      ['many', Array.from({ length: 60 }, (_, i) => [i * 20, 0, 'S' + i, 6]), Array.from({ length: 40 }, (_, i) => 'S' + i)],
    ];
    for (const [what, placed, want] of cases) assert.deepStrictEqual(VT.spacedLabels(placed).map((p) => p[2]), want, what);
  });
});
