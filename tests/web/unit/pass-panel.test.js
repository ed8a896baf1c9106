// The words of "Passes over me": a pass's row, the place line, and which layers' satellites
// are asked about, stations first.
'use strict';
// The rows' times are local: the zone is pinned.
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
require('../../../www/js/core.js');
require('../../../www/js/passes.js');
const panel = require('../../../www/js/pass-panel.js');

describe('a pass in words', () => {
  // Local times, in the zone pinned above, as the status lines write them.
  const at = (h, m) => Date.UTC(2026, 11, 21, h, m);
  const cases = [
    ['seen, with a magnitude', { sat: { name: 'ISS' }, rise: at(17, 2), peak: at(17, 7), set: at(17, 12), el: 71.6, riseAz: 250, peakAz: 180, setAz: 95, seen: true, mag: -1.25 },
      { name: 'ISS', rise: '17:02 WSW', peak: '17:07 72° S', set: '17:12 E', seen: 'Visible (about mag -1.3)' }],
    ['seen in shadow at its highest point', { sat: { name: 'X' }, rise: at(5, 59), peak: at(6, 3), set: at(6, 9), el: 12.2, riseAz: 359, peakAz: 10, setAz: 45, seen: true, mag: null },
      { name: 'X', rise: '05:59 N', peak: '06:03 12° N', set: '06:09 NE', seen: 'Visible' }],
    ['not seen, setting the next day', { sat: { name: 'Y' }, rise: at(23, 50), peak: at(23, 55), set: at(24, 1), el: 3.4, riseAz: 200, peakAz: 270, setAz: 330, seen: false, mag: 5 },
      { name: 'Y', rise: '23:50 SSW', peak: '23:55 3° W', set: '22 Dec 00:01 NNW', seen: 'Not visible' }],
  ];
  for (const [label, pass, want] of cases) it(label, () => assert.deepStrictEqual(panel.rowText(pass, at(12, 0)), want));
});

describe('the place line', () => {
  const cases = [[null, 'No place chosen yet'], [{ lat: 48.2, lng: 16.37, name: 'Vienna' }, '48.20°N 16.37°E (Vienna)'],
    [{ lat: -33.868, lng: -151.21 }, '33.87°S 151.21°W']];
  for (const [place, want] of cases) it(want, () => assert.strictEqual(panel.placeText(place), want));
});

describe('the satellite layers asked about', () => {
  it('the layers on that hold satellites, stations first, in the order switched on otherwise', () => {
    const sat = (n) => Array.from({ length: n }, (_, i) => ({ name: `S${i}` }));
    const engine = { state: { on: ['starlink', 'quakeday', 'stations', 'geo', 'gnss'] },
      data: { starlink: sat(3), quakeday: [{ name: 'Q' }], stations: sat(2), geo: [], gnss: sat(1) } };
    assert.deepStrictEqual(panel.satLists(engine).map(([id, l]) => [id, l.length]), [['stations', 2], ['starlink', 3], ['gnss', 1]]);
  });
});
