// The country of a position over the world's 1:110m country outlines (generated into
// www/data by tools/build-lib.js from the pinned world-atlas package), and the bell
// atlas's search finding towers by the country they stand in.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const topojson = require('topojson-client');
const topo = require('world-atlas/countries-110m.json');
const countryOf = require('../../../www/js/country-of.js');
require('../../../www/js/core.js');
const A = require('../../../www/js/bells.js');

const of = countryOf(topojson.feature(topo, topo.objects.countries).features);

describe('the country of a position', () => {
  const cases = [
    ['inland', 48.85, 2.35, 'France'],
    ['a second polygon of a country (Corsica)', 42.15, 9.1, 'France'],
    ['a port the coarse outline cuts off (Brest)', 48.39, -4.49, 'France'],
    ['a hole in a country keeps its own (Lesotho in South Africa)', -29.6, 28.2, 'Lesotho'],
    ['south of the equator, east of Greenwich', -33.87, 151.21, 'Australia'],
    ['across the antimeridian (Fiji)', -17.8, 178.0, 'Fiji'],
    ['west of Greenwich', 51.5, -0.12, 'United Kingdom'],
    ['open sea', 0, -30, ''],
    ['off the Earth', 91, 0, ''],
    ['no number', NaN, 2, ''],
  ];
  for (const [label, lat, lng, want] of cases) it(label, () => assert.strictEqual(of(lat, lng), want));

  it('takes a made-up square, and nothing past its edge beyond the near distance', () => {
    const square = { type: 'Feature', properties: { name: 'Square' },
      geometry: { type: 'Polygon', coordinates: [[[10, 10], [12, 10], [12, 12], [10, 12], [10, 10]]] } };
    const sq = countryOf([square, { type: 'Feature', properties: {}, geometry: null }]);
    assert.deepStrictEqual([[11, 11], [11, 12.4], [11, 12.6], [9.7, 11]].map(([lat, lng]) => sq(lat, lng)),
      ['Square', 'Square', '', 'Square']);
  });
});

describe('bell towers searched by country', () => {
  // Rows as the inventory has them: lat, lng, name, status, sources, refs, detail, place.
  const rows = [
    [48.85, 2.35, 'Notre-Dame', 0, 1, '', 'built 1163', 'Paris'],
    [48.39, -4.49, 'Saint-Louis', 0, 1, '', '', 'Brest'],
    [51.5, -0.12, 'St Margaret', 0, 1, '', '', 'London'],
    [52.37, 4.9, 'Westertoren', 0, 1, '', '', 'Amsterdam'],
  ];
  const all = { on: [true], mask: 15 };
  const cases = [
    ['a country', 'France', [0, 1]],
    ['a country, in other case', 'netherlands', [3]],
    ['a country with a town', 'france brest', [1]],
    ['a town still', 'london', [2]],
    ['no such country', 'Atlantis', []],
  ];
  for (const [label, q, want] of cases) {
    it(label, () => assert.deepStrictEqual(A.select(rows, { ...all, words: A.words(q), hay: A.haystacks(rows, of) }), want));
  }

  it('without the outlines, the search goes by name, place and detail', () => {
    assert.deepStrictEqual(A.select(rows, { ...all, words: A.words('France'), hay: A.haystacks(rows) }), []);
    assert.deepStrictEqual(A.select(rows, { ...all, words: A.words('paris'), hay: A.haystacks(rows) }), [0]);
  });
});
