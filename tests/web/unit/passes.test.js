// Passes over a place against satellite.js's own look angles sampled every 5 seconds, the
// rule of when a satellite can be seen at the twilight boundary, sunlight and shadow, and
// the order passes are listed in.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const satellite = require('../../../www/lib/satellite.min.js');
require('../../../www/js/core.js');
const P = require('../../../www/js/passes.js');

globalThis.satellite = satellite;
const DEG = Math.PI / 180;

// Hand-made element sets with their epoch at 2026-03-01 12:00 UTC; a place and a start.
const FROM = Date.UTC(2026, 2, 1, 12);
const PLACE = { lat: 48.2, lng: 16.4 };
const SETS = [
  ['a station-like low orbit', '1 25544U 98067A   26060.50000000  .00016717  00000-0  10270-3 0  9005',
    '2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532  1234'],
  ['a sun-synchronous orbit', '1 43013U 17073A   26060.50000000  .00000050  00000-0  44000-4 0  9990',
    '2 43013  98.7400  60.0000 0001500  90.0000 270.0000 14.19550000 43000'],
  ['an eccentric orbit', '1 00005U 58002B   26060.50000000  .00000023  00000-0  28098-4 0  9990',
    '2 00005  34.2500 100.0000 1845000 200.0000 150.0000 10.85000000 50000'],
  ['a navigation orbit', '1 40534U 15013A   26060.50000000 -.00000060  00000-0  00000+0 0  9990',
    '2 40534  55.0000 140.0000 0040000 250.0000 110.0000  2.00560000 80000'],
];

// Passes as satellite.js's look angles give them every 5 s: [{rise, peak, set, el}].
function sampled(satrec, place, from, hours) {
  const obs = { latitude: place.lat * DEG, longitude: place.lng * DEG, height: 0 };
  const out = [];
  let cur = null;
  for (let t = from; t <= from + hours * 3600000; t += 5000) {
    const when = new Date(t), pv = satellite.propagate(satrec, when);
    const el = satellite.ecfToLookAngles(obs, satellite.eciToEcf(pv.position, satellite.gstime(when))).elevation / DEG;
    if (el >= 0) {
      if (!cur) cur = { rise: t, peak: t, set: t, el };
      cur.set = t;
      if (el > cur.el) { cur.el = el; cur.peak = t; }
    } else if (cur) { out.push(cur); cur = null; }
  }
  if (cur) out.push(cur);
  return out;
}

function lookEl(satrec, place, t) {
  const obs = { latitude: place.lat * DEG, longitude: place.lng * DEG, height: 0 };
  const when = new Date(t), pv = satellite.propagate(satrec, when);
  return satellite.ecfToLookAngles(obs, satellite.eciToEcf(pv.position, satellite.gstime(when)));
}

const within = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not within ${tol} of ${b}`);

describe('passes over a place against satellite.js look angles', () => {
  for (const [label, l1, l2] of SETS) {
    it(`${label}: the same passes to within a minute and a degree`, () => {
      const satrec = satellite.twoline2satrec(l1, l2);
      // Passes that climb at least half a degree: a grazing one may fall between 5 s samples.
      const want = sampled(satrec, PLACE, FROM, 24).filter((p) => p.el >= 0.5);
      const got = P.passes(satellite, [satrec], PLACE, FROM, 24).filter((p) => p.el >= 0.5);
      assert.ok(want.length > 0, 'the case has passes');
      assert.strictEqual(got.length, want.length, 'as many passes');
      got.forEach((p, k) => {
        const w = want[k];
        for (const f of ['rise', 'peak', 'set']) within(p[f], w[f], 60000, `pass ${k} ${f}`);
        within(p.el, w.el, 1, `pass ${k} highest elevation`);
        const atPeak = lookEl(satrec, PLACE, p.peak);
        within(p.el, atPeak.elevation / DEG, 1, `pass ${k} elevation at its highest point`);
        within(p.peakAz, atPeak.azimuth / DEG, 1, `pass ${k} direction at its highest point`);
        within(lookEl(satrec, PLACE, p.rise).elevation / DEG, 0, 1, `pass ${k} elevation at rise`);
        within(lookEl(satrec, PLACE, p.set).elevation / DEG, 0, 1, `pass ${k} elevation at set`);
        within(p.riseAz, lookEl(satrec, PLACE, p.rise).azimuth / DEG, 1, `pass ${k} direction at rise`);
        within(p.setAz, lookEl(satrec, PLACE, p.set).azimuth / DEG, 1, `pass ${k} direction at set`);
      });
    });
  }
  it('a satellite the library cannot place has no passes and costs only itself', () => {
    const good = satellite.twoline2satrec(SETS[0][1], SETS[0][2]);
    const got = P.passes(satellite, [null, satellite.twoline2satrec('1 garbage', '2 garbage'), good], PLACE, FROM, 24);
    assert.ok(got.length > 0);
    assert.ok(got.every((p) => p.i === 2));
  });
});

describe('when a satellite can be seen', () => {
  // The observer's Sun elevation, whether the satellite is lit, whether it can be seen.
  const cases = [[-5.99, true, false], [-6, true, false], [-6.01, true, true], [-30, true, true], [-12, false, false], [10, true, false]];
  for (const [sun, lit, seen] of cases) {
    it(`Sun at ${sun}°, satellite ${lit ? 'lit' : 'in shadow'}: ${seen ? 'seen' : 'not seen'}`, () => {
      assert.strictEqual(P.canBeSeen(sun, lit), seen);
    });
  }
  it('a pass is seen exactly when some moment of it meets the rule, sampled every 5 s', () => {
    // A day of passes of the low orbit: some in the dark with the satellite lit, some not.
    const satrec = satellite.twoline2satrec(SETS[0][1], SETS[0][2]);
    const obs = P.observer(satellite, PLACE);
    const got = P.passes(satellite, [satrec], PLACE, FROM, 48).filter((p) => p.el >= 2);
    const kinds = new Set();
    for (const p of got) {
      let any = false;
      for (let t = p.rise + 5000; t < p.set - 5000 && !any; t += 5000) {
        const l = P.lookAt(satellite, satrec, obs, t);
        any = l.el >= 0 && P.canBeSeen(P.sunElevation(obs, t), P.sunlit(l.ecf, P.sunDirection(t)));
      }
      kinds.add(any);
      // A pass seen only within 20 s of an end may be missed by either sampling.
      if (p.seen !== any) assert.ok(p.seenFrom === null || p.seenFrom > p.set - 20000 || p.seenFrom < p.rise + 20000, `pass at ${new Date(p.rise).toISOString()}`);
    }
    assert.deepStrictEqual([...kinds].sort(), [false, true], 'the day has passes of both kinds');
  });
  it('sunlight: on the Sun\'s side, in the Earth\'s shadow, beside the shadow', () => {
    const sun = [1, 0, 0];
    assert.strictEqual(P.sunlit([7000, 0, 0], sun), true);
    assert.strictEqual(P.sunlit([-7000, 100, 0], sun), false);
    assert.strictEqual(P.sunlit([-7000, 0, 6500], sun), true);
  });
  it('the Sun\'s elevation at a place follows the sub-solar point', () => {
    const obs = P.observer(satellite, PLACE), s = VT.sunPos(FROM);
    const under = P.observer(satellite, { lat: s.lat, lng: s.lng });
    within(P.sunElevation(under, FROM), 90, 0.01, 'overhead under the sub-solar point');
    assert.ok(P.sunElevation(obs, FROM) > 0, 'noon UTC in Vienna in March: day');
  });
});

describe('the order passes are listed in', () => {
  it('stations first, then the ones seen, brighter first, then by rise', () => {
    const pass = (i, seen, mag, rise) => ({ i, seen, mag, rise });
    const found = [pass(5, false, null, 1), pass(4, true, 3, 9), pass(3, true, 1, 8), pass(0, false, null, 7),
      pass(6, true, null, 2), pass(1, true, 4, 6)];
    assert.deepStrictEqual(P.ranked(found, 2, 10).map((p) => p.i), [1, 0, 3, 4, 6, 5]);
    assert.deepStrictEqual(P.ranked(found, 2, 3).map((p) => p.i), [1, 0, 3]);
  });
  it('directions by the 16 points of the compass', () => {
    assert.deepStrictEqual([0, 11, 12, 90, 181, 348.74, 348.76, -90].map(P.compass), ['N', 'N', 'NNE', 'E', 'S', 'NNW', 'N', 'W']);
  });
});
