'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const globe = require('../../../www/js/globe-view.js');

describe('globe view helpers', () => {
  it('bounds() follows the altitude rule', () => {
    const cases = [
      [{ lat: 38, lng: -40, altitude: 2.4 }, { s: -38.8, n: 90, span: 153.6 }],
      [{ lat: 10, lng: 20, altitude: 0.5 }, { s: -6, n: 26, span: 32 }],
      [{ lat: 89, lng: 170, altitude: 0.5 }, { n: 90, e: 180, span: 32 }],
    ];
    for (const [pov, want] of cases) {
      const b = globe.bounds(pov);
      for (const k of Object.keys(want)) assert.ok(Math.abs(b[k] - want[k]) < 1e-9, `${k} of ${JSON.stringify(pov)}: ${b[k]}`);
    }
    // Near the poles the east-west extent uses cos(lat) floored at 0.2.
    const polar = globe.bounds({ lat: 89, lng: 0, altitude: 0.5 });
    assert.strictEqual(polar.w, -80);
  });

  it('reads the address fragment', () => {
    const cases = [
      ['#10,20', { lat: 10, lng: 20, altitude: 0.6 }],
      ['#48.85,2.35,1.5', { lat: 48.85, lng: 2.35, altitude: 1.5 }],
      ['#10,20,0', { lat: 10, lng: 20, altitude: 0.6 }],
      // A camera below the surface or beyond the controls' reach is brought back.
      ['#10,20,-1', { lat: 10, lng: 20, altitude: 0.001 }],
      ['#10,20,1e9', { lat: 10, lng: 20, altitude: 99 }],
      ['#10', null], ['#x,20', null], ['#10,x', null], ['', null], ['#,20', null],
      // A shared address is outside input: places off the Earth are ignored.
      ['#91,0', null], ['#0,-180.5', null], ['#-90,180,40', { lat: -90, lng: 180, altitude: 40 }],
    ];
    for (const [hash, want] of cases) assert.deepStrictEqual(globe.readFragment(hash), want, hash);
  });

  it('caps tile levels per base and treats unknown keys as esri', () => {
    const caps = { esri: 20, viirs: 9, marble: 8, night: 8 };
    for (const [key, deepest] of Object.entries(caps)) {
      const tile = globe.tileFunction(globe.baseByKey(key));
      assert.notStrictEqual(tile(0, 0, deepest), '', `${key} at its deepest level`);
      if (key !== 'esri') assert.strictEqual(tile(0, 0, deepest + 1), '', `${key} above its deepest level`);
    }
    assert.strictEqual(globe.tileFunction(globe.baseByKey('dark')), null);
    assert.strictEqual(globe.baseByKey('nonsense').key, 'esri');
    assert.deepStrictEqual(globe.BASES.map((b) => b.key), ['esri', 'viirs', 'marble', 'night', 'dark']);
  });

  it('builds tile addresses with level, row and column, and yesterday for viirs', () => {
    const esri = globe.tileFunction(globe.baseByKey('esri'))(5, 7, 3);
    assert.match(esri, /\/ArcGIS\/rest\/services\/World_Imagery\/MapServer\/tile\/3\/7\/5$/);
    const viirs = globe.tileFunction(globe.baseByKey('viirs'))(5, 7, 3);
    const day = new Date(Date.now() - 86400000).toISOString().slice(0, 10);
    assert.ok(viirs.endsWith(`/default/${day}/GoogleMapsCompatible_Level9/3/7/5.jpg`), viirs);
    assert.strictEqual(globe.yesterdayUTC(Date.UTC(2026, 0, 1, 0, 30)), '2025-12-31');
  });

  it('starts at 2.4 where the height is the narrower side, and fits a portrait view\'s width', () => {
    for (const [w, h] of [[1400, 900], [844, 390], [800, 800], [0, 0]]) assert.strictEqual(globe.startAltitude(w, h), 2.4, `${w}×${h}`);
    // 390 wide: the globe's apparent radius shrinks by 390 / 844 in tangent (6.10 radii away).
    assert.ok(Math.abs(globe.startAltitude(390, 844) - 6.1028) < 1e-3, String(globe.startAltitude(390, 844)));
    assert.ok(globe.startAltitude(390, 700) < globe.startAltitude(390, 844));
  });

  it('draws an orbit only from two samples up', () => {
    assert.deepStrictEqual(globe.orbitPaths([]), []);
    assert.deepStrictEqual(globe.orbitPaths([[1, 2, 0.1]]), []);
    assert.deepStrictEqual(globe.orbitPaths(undefined), []);
    const track = [[1, 2, 0.1], [3, 4, 0.1]];
    assert.deepStrictEqual(globe.orbitPaths(track), [{ p: track }]);
  });
});
