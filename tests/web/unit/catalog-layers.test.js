// The layer catalog: ids, groups, stacking order, refresh intervals, flags and credits.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const w = loadPage({ scripts: ['js/core.js'] });
const VT = w.VT;
// Arrays made inside the page belong to its realm; copy them for deepStrictEqual.
const plain = (a) => [...a];

describe('layer catalog', () => {
  it('has 42 rows with unique ids, all reachable through byId', () => {
    assert.strictEqual(VT.LAYERS.length, 42);
    const ids = VT.LAYERS.map((l) => l.id);
    assert.strictEqual(new Set(ids).size, 42);
    assert.strictEqual(Object.keys(VT.byId).length, 42);
    for (const l of VT.LAYERS) assert.strictEqual(VT.byId[l.id], l);
  });

  it('finds nothing for unknown ids, including names of object members', () => {
    for (const id of ['nosuch', 'constructor', 'toString', '__proto__', 'hasOwnProperty']) {
      assert.strictEqual(VT.byId[id], undefined, id);
    }
  });

  it('lists nine groups in order, each used, and every row names one of them', () => {
    assert.deepStrictEqual(plain(VT.GROUPS.map((g) => g[0])),
      ['sky', 'sat', 'air', 'sea', 'earth', 'space', 'radio', 'towers', 'bells']);
    const keys = new Set(VT.GROUPS.map((g) => g[0]));
    for (const l of VT.LAYERS) assert.ok(keys.has(l.g), `${l.id} names group ${l.g}`);
    for (const [key] of VT.GROUPS) assert.ok(VT.LAYERS.some((l) => l.g === key), `group ${key} is used`);
    assert.strictEqual(VT.GROUPS[7][1], 'Towers & emitters in view (zoom in)');
  });

  it('stacks the picture layers in catalog order rain … sst', () => {
    assert.deepStrictEqual(plain(VT.LAYERS.filter((l) => l.kind === 'raster').map((l) => l.id)),
      ['rain', 'nexrad', 'imerg', 'term', 'aurora', 'goese', 'goesw', 'hima', 'viirs', 'night', 'fires', 'sst']);
  });

  it('gives every layer a known kind, a name, a loader and a credit; opacity only to picture layers', () => {
    for (const l of VT.LAYERS) {
      assert.ok(l.kind === 'raster' || l.kind === 'points', l.id);
      assert.strictEqual(typeof l.name, 'string');
      assert.strictEqual(typeof l.load, 'function');
      assert.ok(l.credit, `${l.id} has a credit`);
      if (l.kind === 'raster') assert.ok(l.op > 0 && l.op <= 1, `${l.id} op`);
      else assert.strictEqual(l.op, undefined, `${l.id} has no op`);
    }
  });

  it('carries the refresh interval, default opacity and flags of each row', () => {
    const rows = [
      // id, every, op, flags
      ['rain', 600, 0.85, ''], ['nexrad', 300, 0.85, ''], ['imerg', 1800, 0.8, ''],
      ['term', 300, 1, ''], ['aurora', 600, 0.9, ''], ['goese', 900, 1, ''], ['goesw', 900, 1, ''],
      ['hima', 900, 0.8, ''], ['viirs', 0, 1, ''], ['night', 0, 0.9, ''], ['fires', 0, 1, ''],
      ['sst', 0, 0.75, ''],
      ['quakeday', 120, undefined, ''], ['quakeweek', 600, undefined, ''],
      ['planes', 20, undefined, 'moves'], ['mil', 30, undefined, ''],
      ['nexradsites', undefined, undefined, ''], ['seismic', undefined, undefined, ''],
      ['stations', undefined, undefined, 'sats'], ['gnss', undefined, undefined, 'sats'],
      ['starlink', undefined, undefined, 'sats heavy'], ['catalogue', undefined, undefined, 'sats heavy'],
      ['amateur', undefined, undefined, 'sats'],
      ['osmradar', undefined, undefined, 'moves'], ['osmbells', undefined, undefined, 'moves'],
      ['bells', undefined, undefined, 'heavy'], ['bellsgone', undefined, undefined, ''],
    ];
    for (const [id, every, op, flags] of rows) {
      const l = VT.byId[id];
      assert.strictEqual(l.every, every, `${id} every`);
      assert.strictEqual(l.op, op, `${id} op`);
      for (const f of ['moves', 'sats', 'heavy']) {
        assert.strictEqual(!!l[f], flags.split(' ').includes(f), `${id} ${f}`);
      }
    }
    const moving = plain(VT.LAYERS.filter((l) => l.moves).map((l) => l.id));
    assert.deepStrictEqual(moving, ['planes', 'osmradar', 'osmcomm', 'osmnav', 'osmscope', 'osmlight', 'osmpower', 'osmbells']);
    assert.deepStrictEqual(plain(VT.LAYERS.filter((l) => l.sats).map((l) => l.id)),
      ['stations', 'gnss', 'weather-sats', 'earthobs', 'geo', 'starlink', 'catalogue', 'amateur']);
  });

  it('links provider credits into a new tab with rel=noopener', () => {
    for (const id of ['rain', 'nexrad', 'planes']) {
      const div = w.document.createElement('div');
      div.innerHTML = VT.byId[id].credit;
      const a = div.querySelector('a');
      assert.ok(a, `${id} credit has a link`);
      assert.match(a.href, /^https?:\/\//);
      assert.strictEqual(a.target, '_blank');
      assert.strictEqual(a.rel, 'noopener');
    }
    assert.match(VT.byId.rain.credit, /^Weather data by <a /);
    assert.match(VT.byId.nexrad.credit, /Iowa Environmental Mesonet<\/a> \/ NOAA$/);
    assert.match(VT.byId.planes.credit, /<\/a> \(ODbL\)$/);
    assert.doesNotMatch(VT.byId.mil.credit, /<a /);
    assert.match(VT.byId.mil.credit, / \(ODbL\)$/);
    assert.strictEqual(VT.byId.osmpower.credit, '© OpenStreetMap contributors');
  });
});

describe('catalog loaders', () => {
  it('turns the day/night canvas into a result computed for now', async () => {
    const page = loadPage({ scripts: ['js/core.js'] });
    const res = await page.VT.byId.term.load({ bounds: null, center: { lat: 0, lng: 0 } });
    assert.strictEqual(res.live, true);
    assert.ok(res.canvas, 'has a canvas');
  });

  it('asks the map server for each GIBS layer with its day rule and format', async () => {
    const page = loadPage({ scripts: ['js/core.js'] });
    const asked = [];
    page.VT.gibs = (layer, daily, format) => { asked.push([layer, daily, format]); return Promise.resolve({ canvas: null, time: 'x' }); };
    for (const id of ['imerg', 'goese', 'goesw', 'hima', 'viirs', 'night', 'fires', 'sst']) await page.VT.byId[id].load({});
    assert.deepStrictEqual(asked, [
      ['IMERG_Precipitation_Rate', false, 'image/png'],
      ['GOES-East_ABI_GeoColor', false, 'image/jpeg'],
      ['GOES-West_ABI_GeoColor', false, 'image/jpeg'],
      ['Himawari_AHI_Band13_Clean_Infrared', false, 'image/png'],
      ['VIIRS_SNPP_CorrectedReflectance_TrueColor', true, 'image/jpeg'],
      ['VIIRS_Black_Marble', false, 'image/png'],
      ['VIIRS_SNPP_Thermal_Anomalies_375m_All', true, 'image/png'],
      ['GHRSST_L4_MUR_Sea_Surface_Temperature', true, 'image/png'],
    ]);
  });
});

describe('OpenStreetMap rows', () => {
  const rows = [
    // id, tag selectors, colour, fallback label, span limit
    ['osmradar', ['["tower:type"="radar"]', '["man_made"="radar"]', '["building"="radome"]', '["tower:type"="radome"]'],
      '#ff5a5f', 'Radar', 12],
    ['osmcomm', ['["tower:type"="communication"]', '["man_made"="mast"]', '["man_made"="communications_tower"]',
      '["communication:mobile_phone"="yes"]'], '#f8961e', 'Tower', 4],
    ['osmnav', ['["aeroway"="navigationaid"]', '["navigationaid"]'], '#b5e48c', 'Beacon', 12],
    ['osmscope', ['["man_made"="telescope"]', '["man_made"="observatory"]'], '#4cc9f0', 'Telescope', 30],
    ['osmlight', ['["man_made"="lighthouse"]'], '#fff3b0', 'Lighthouse', 20],
    ['osmpower', ['["power"="substation"]', '["power"="plant"]'], '#e0aaff', 'Power', 3],
    ['osmbells', ['["tower:type"="bell_tower"]', '["building"="bell_tower"]', '["building"="campanile"]',
      '["was:tower:type"="bell_tower"]', '["demolished:tower:type"="bell_tower"]'], '#f4d35e', 'Bell tower', 6],
  ];
  const at = (span) => ({ bounds: { s: 1, w: 2, n: 3, e: 4, span }, center: { lat: 2, lng: 3 } });

  for (const [id, selectors, color, label, limit] of rows) {
    it(`${id} asks for its tags, draws ${color} dots named "${label}" and loads up to a span of ${limit}`, async () => {
      const page = loadPage({ scripts: ['js/core.js'] });
      const asked = [];
      page.VT.overpass = (q) => {
        asked.push(q);
        return Promise.resolve({ elements: [{ type: 'node', id: 9, lat: 2, lon: 3, tags: {} }] });
      };
      const [dot] = await page.VT.byId[id].load(at(limit));
      assert.deepStrictEqual([...asked[0].matchAll(/nwr(\[.*?\])\(/g)].map((m) => m[1]), selectors);
      assert.deepStrictEqual([dot.color, dot.name], [color, label]);
      await assert.rejects(page.VT.byId[id].load(at(limit + 0.5)));
      assert.strictEqual(asked.length, 1);
    });
  }
});

describe('rows joined from several satellite groups', () => {
  const TLE = (name) => `${name}\n1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n` +
    '2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n';
  // Layer, the group that fails, the groups and colours it shows in order, what it says is missing.
  const cases = [
    ['gnss', 'glo-ops', [['GPS-OPS', '#80ffdb'], ['GALILEO', '#a0c4ff'], ['BEIDOU', '#ffd6a5']], ['GLONASS']],
    ['catalogue', 'iridium-33-debris', [['ACTIVE', '#e8e8e8'], ['COSMOS-1408-DEBRIS', '#ff9f80'],
      ['FENGYUN-1C-DEBRIS', '#ffb870'], ['COSMOS-2251-DEBRIS', '#ff8fa0']], ['IRIDIUM 33 debris']],
  ];
  for (const [id, failing, want, missing] of cases) {
    it(`${id} joins its groups in order and leaves out the one that fails`, async () => {
      const page = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js'] });
      const asked = [];
      page.fetch = (url) => {
        const group = /(?:GROUP=|[?&]g=)([A-Za-z0-9-]+)/.exec(url)[1];
        asked.push(group);
        if (group === failing) return Promise.resolve({ status: 500, text: () => Promise.resolve('') });
        return Promise.resolve({ status: 200, text: () => Promise.resolve(TLE(group.toUpperCase())) });
      };
      try {
        const list = await page.VT.byId[id].load({ bounds: null, center: { lat: 0, lng: 0 } });
        assert.deepStrictEqual([...list].map((s) => [s.name, s.color]), want);
        assert.deepStrictEqual([...list.missing], missing);
        assert.ok(asked.includes(failing), `the failing group ${failing} was asked`);
      } finally {
        page.close();
      }
    });
  }
});
