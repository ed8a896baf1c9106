'use strict';
// Blending of the base and the raster layers through the reprojection table.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const flat = require('../../../www/js/flat-view.js');

// Little-endian RGBA pixel word and back.
const word = (r, g, b, a) => ((a << 24) | (b << 16) | (g << 8) | r) >>> 0;
const rgba = (w) => [w & 255, (w >>> 8) & 255, (w >>> 16) & 255, w >>> 24];

// One-cell blend: table entry 0, the given base word (or none) and layers.
function one(base, layers) {
  const out = new Uint32Array(1);
  flat.blend(new Int32Array([0]), 1, base === null ? null : new Uint32Array([base]),
    layers.map(([w, op]) => ({ px: new Uint32Array([w]), op })), out);
  return rgba(out[0]);
}

describe('flat map blending', () => {
  it('lays each raster over what is below by the rule', () => {
    const below = word(100, 50, 200, 255);
    const cases = [
      // [what, layers, expected]
      ['no raster: the base pixel', [], [100, 50, 200, 255]],
      ['opacity 0 changes nothing', [[word(255, 255, 255, 255), 0]], [100, 50, 200, 255]],
      ['alpha × op at 0.01 of full or less leaves it', [[word(255, 0, 0, 2), 1]], [100, 50, 200, 255]],
      ['exactly 0.01 of full leaves it', [[word(255, 0, 0, 255), 0.01]], [100, 50, 200, 255]],
      ['a hair above 0.01 blends', [[word(255, 0, 0, 3), 1]], [
        Math.round(255 * 3 / 255 + 100 * (1 - 3 / 255)), Math.round(50 * (1 - 3 / 255)),
        Math.round(200 * (1 - 3 / 255)), 255]],
      ['opaque at full opacity replaces', [[word(9, 8, 7, 255), 1]], [9, 8, 7, 255]],
      ['half and half rounds to nearest', [[word(1, 0, 255, 255), 0.5]], [51, 25, 228, 255]],
      ['alpha and opacity multiply', [[word(200, 200, 200, 128), 0.6]], (() => {
        const a = 128 / 255 * 0.6;
        return [Math.round(200 * a + 100 * (1 - a)), Math.round(200 * a + 50 * (1 - a)), Math.round(200 * a + 200 * (1 - a)), 255];
      })()],
      ['layers stack in order', [[word(0, 0, 0, 255), 1], [word(255, 255, 255, 255), 0.5]], [128, 128, 128, 255]],
      ['a faint layer over an opaque one', [[word(10, 20, 30, 255), 1], [word(255, 255, 255, 1), 1]], [10, 20, 30, 255]],
    ];
    for (const [what, layers, want] of cases) assert.deepStrictEqual(one(below, layers), want, what);
  });

  it('makes every blended pixel opaque, even over a see-through base', () => {
    assert.deepStrictEqual(one(word(0, 0, 0, 0), [[word(255, 0, 0, 255), 0.5]]), [128, 0, 0, 255]);
    assert.deepStrictEqual(one(word(40, 40, 40, 10), []), [40, 40, 40, 10], 'no raster: the base as it is');
  });

  it('starts from dark navy without a base and from transparent beyond the rim', () => {
    assert.deepStrictEqual(one(null, []), [6, 13, 26, 255]);
    assert.deepStrictEqual(one(null, [[word(255, 255, 255, 255), 0.5]]), [131, 134, 141, 255]);
    const out = new Uint32Array([7, 7]);
    flat.blend(new Int32Array([-1, 1]), 2, new Uint32Array([1, word(1, 2, 3, 255)]),
      [{ px: new Uint32Array([word(255, 255, 255, 255), word(255, 255, 255, 255)]), op: 1 }], out);
    assert.deepStrictEqual([rgba(out[0]), rgba(out[1])], [[0, 0, 0, 0], [255, 255, 255, 255]]);
  });

  it('gathers through the table', () => {
    const base = new Uint32Array([word(1, 1, 1, 255), word(2, 2, 2, 255), word(3, 3, 3, 255)]);
    const out = new Uint32Array(4);
    flat.blend(new Int32Array([2, 0, -1, 2]), 4, base, [], out);
    assert.deepStrictEqual(Array.from(out, (w) => rgba(w)[0]), [3, 1, 0, 3]);
  });
});

describe('flat map compose', () => {
  function map() {
    const m = flat.createMap({ dpr: 1, EW: 8, EH: 4 });
    m.W = 20; m.H = 20;
    flat.makeLUT(m, 1);
    return m;
  }
  const solid = (w) => new Uint32Array(32).fill(w);

  it('skips missing and invisible rasters and never rebuilds the table for data or opacity', () => {
    const m = map();
    m.base = solid(word(0, 0, 100, 255));
    m.rasters = { a: { px: solid(word(200, 0, 0, 255)), op: 0 } };
    m.order = ['gone', 'a'];
    const inside = Array.from(m.lut).indexOf(m.lut.find((v) => v >= 0));
    assert.deepStrictEqual(rgba(flat.compose(m)[inside]), [0, 0, 100, 255]);
    m.rasters.a.op = 1;
    assert.deepStrictEqual(rgba(flat.compose(m)[inside]), [200, 0, 0, 255]);
    m.rasters.a.px = solid(word(0, 50, 0, 255));
    assert.deepStrictEqual(rgba(flat.compose(m)[inside]), [0, 50, 0, 255]);
    flat.makeLUT(m, 1);
    assert.strictEqual(m.builds, 1);
    assert.strictEqual(m.blends, 3);
    // The corner of a 20 × 20 view lies outside the disc.
    assert.strictEqual(m.out[0], 0);
  });

  it('orders rasters as the catalog does', () => {
    const layers = [{ id: 'rain', kind: 'raster' }, { id: 'quakes', kind: 'points' }, { id: 'term', kind: 'raster' },
      { id: 'goese', kind: 'raster' }];
    assert.deepStrictEqual(flat.rasterOrder(layers, { goese: {}, rain: {} }), ['rain', 'goese']);
    assert.deepStrictEqual(flat.rasterOrder(layers, { term: {}, quakes: {} }), ['term']);
  });
});
