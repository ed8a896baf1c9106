'use strict';
// Reduced copies of the flat map's pictures: the halvings, the level each tile of the table
// reads at a given zoom, and the blend from them against the full-resolution blend.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const flat = require('../../../www/js/flat-view.js');
const reduced = require('../../../www/js/flat-reduced.js');

const word = (r, g, b, a) => ((a << 24) | (b << 16) | (g << 8) | r) >>> 0;
const rgba = (w) => [w & 255, (w >>> 8) & 255, (w >>> 16) & 255, w >>> 24];

// A picture of EW × EH words from a small generator, some of it see-through.
function noise(EW, EH, seed) {
  const a = new Uint32Array(EW * EH);
  for (let i = 0; i < a.length; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    a[i] = (seed & 255) < 90 ? seed & 0x00ffffff : (seed | 0xff000000) >>> 0;
  }
  return a;
}

describe('flat map reduced copies', () => {
  it('averages each 2 × 2 block, colours weighted by alpha', () => {
    const cases = [
      // [what, four pixels (top left, top right, bottom left, bottom right), expected]
      ['opaque: the plain mean, rounded', [[10, 20, 30, 255], [11, 20, 30, 255], [10, 21, 30, 255], [10, 20, 31, 255]],
        [10, 20, 30, 255]],
      ['halves round up', [[0, 0, 0, 255], [0, 0, 0, 255], [2, 0, 0, 255], [0, 0, 0, 255]], [1, 0, 0, 255]],
      ['see-through pixels do not darken the colour', [[200, 100, 50, 255], [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]],
        [200, 100, 50, 64]],
      ['colours weighted 3 : 1 by alpha', [[100, 0, 0, 192], [20, 0, 0, 64], [0, 0, 0, 0], [0, 0, 0, 0]], [80, 0, 0, 64]],
      ['all see-through: the plain mean, alpha 0', [[8, 0, 0, 0], [0, 4, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]], [2, 1, 0, 0]],
    ];
    for (const [what, [a, b, c, d], want] of cases) {
      const src = new Uint32Array([word(...a), word(...b), word(...c), word(...d)]);
      assert.deepStrictEqual(rgba(reduced.halve(src, 2, 2)[0]), want, what);
    }
  });

  it('makes halvings down to 1/16 once per picture, and none for sides that are not powers of two', () => {
    const px = noise(64, 32, 1);
    const list = reduced.make(px, 64, 32);
    assert.deepStrictEqual(list.map((a) => a.length), [2048, 512, 128, 32, 8]);
    assert.strictEqual(reduced.of(px), list, 'kept for the picture');
    assert.strictEqual(list[0], px);
    // Each level is the halving of the one before.
    assert.deepStrictEqual(Array.from(list[2]), Array.from(reduced.halve(list[1], 32, 16)));
    // A small picture stops where a side reaches one pixel.
    assert.strictEqual(reduced.make(noise(8, 4, 2), 8, 4).length, 3);
    const odd = noise(6, 4, 3);
    assert.deepStrictEqual(reduced.make(odd, 6, 4), [odd]);
    const short = noise(8, 2, 4);
    assert.deepStrictEqual(reduced.make(short, 8, 4), [short], 'a picture of another size');
    const never = noise(8, 4, 5);
    assert.deepStrictEqual(reduced.of(never), [never], 'no copies unless made');
  });

  it('chooses the level by zoom: the largest whose pixel covers no more than a cell', () => {
    // 1600 × 900 at ratio 1, 4096 × 2048 pictures: a cell spans 4.74 / k picture pixels
    // (full pass) or twice that (fast pass) at the centre; the disc's rim is 432 · k from it.
    const m = flat.createMap({ dpr: 1, EW: 4096, EH: 2048 });
    m.W = 1600; m.H = 900;
    const cases = [
      // [k, step, level of the full pass's tile at the centre, level of the fast pass]
      [0.6, 1, 2], [1, 1, 2], [2, 1, 1], [3, 1, 0], [4, 1, 0], [400, 1, 0],
      [0.6, 2, 3, 3], [1, 2, 3, 3], [2, 2, 2, 2], [4, 2, 1, 1], [5, 2, 0, 0], [8, 2, 0, 0],
    ];
    for (const [k, step, want, fast] of cases) {
      m.V.k = k;
      flat.makeLUT(m, step);
      const F = flat.derive(m.V, m.W, m.H);
      const p = reduced.plan(F, m.lw, m.lh, step, m.EW, m.EH, reduced.MAX_LEVEL);
      const at = (q, x, y) => q.level[Math.floor(y / step / q.tile) * q.tw + Math.floor(x / step / q.tile)];
      assert.strictEqual(at(p, 810, 460), want, `k ${k}, step ${step}`);
      // Outwards along the equator of the view the level never rises, the tiles on the rim
      // (where the disc stretches around it) read the full picture, and tiles wholly beyond
      // it read nothing.
      let last = Infinity;
      for (let x = 810; x < 1600; x += 10) {
        const l = at(p, x, 460);
        const rim = 800 + 432 * k;
        if (l === reduced.OUTSIDE) assert.ok(x > rim, `k ${k}: nothing read inside the rim at x ${x}`);
        else {
          assert.ok(x < rim + step * 32, `k ${k}: a tile past the rim read at x ${x}`);
          assert.ok(l <= last, `k ${k}: rises at x ${x}`);
          last = l;
        }
      }
      if (k <= 1) assert.strictEqual(at(p, 800 + 432 * k - 1, 460), 0, `k ${k}: rim`);
      // The fast pass reads one level everywhere inside the rim, from the cells' radial span.
      if (fast !== undefined) {
        const q = reduced.plan(F, m.lw, m.lh, step, m.EW, m.EH, reduced.MAX_LEVEL, true);
        assert.deepStrictEqual([...new Set(q.level)].filter((l) => l !== reduced.OUTSIDE), [fast], `fast pass at k ${k}`);
      }
    }
    assert.strictEqual(reduced.levelAt(100, Math.PI, 4), 0, 'on the rim');
    assert.strictEqual(reduced.levelAt(100, 0, 2), 2, 'capped');
  });

  it('blends each tile from the copies of its level, and reads the full pictures when asked or when zoomed in', () => {
    const EW = 2048, EH = 1024;
    const m = flat.createMap({ dpr: 1, EW, EH });
    m.W = 320; m.H = 240;
    Object.assign(m.V, { lat0: 40, lon0: 20, rot: 10, k: 1 });
    m.base = noise(EW, EH, 7);
    m.rasters = { a: { px: noise(EW, EH, 8), op: 0.8 }, b: { px: noise(EW, EH, 9), op: 0.5 } };
    m.order = ['a', 'b'];
    for (const px of [m.base, m.rasters.a.px, m.rasters.b.px]) reduced.make(px, EW, EH);
    flat.makeLUT(m, 1);
    const n = m.lw * m.lh;
    const full = flat.blend(m.lut, n, m.base, [m.rasters.a, m.rasters.b], new Uint32Array(n));
    assert.deepStrictEqual(Array.from(flat.compose(m, 'full')), Array.from(full), 'asked for the full pictures');

    const out = Array.from(flat.compose(m));
    const p = m.level;
    assert.deepStrictEqual([...new Set(p.level)].sort((a, b) => a - b), [0, 1, 2, 3, reduced.OUTSIDE],
      'tiles of four levels and tiles beyond the rim here');
    // Cell by cell: the blend of the copies' pixels that hold the cell's picture pixel.
    const want = [];
    for (let i = 0; i < n; i++) {
      const x = i % m.lw, y = Math.floor(i / m.lw);
      const l = p.level[Math.floor(y / p.tile) * p.tw + Math.floor(x / p.tile)];
      const idx = m.lut[i];
      const at = idx < 0 ? -1 : (Math.floor(idx / EW) >> l) * (EW >> l) + ((idx % EW) >> l);
      const copy = (px) => ({ px: reduced.of(px)[l], op: 0 });
      const one = new Uint32Array(1);
      flat.blend(new Int32Array([at]), 1, copy(m.base).px,
        [Object.assign(copy(m.rasters.a.px), { op: 0.8 }), Object.assign(copy(m.rasters.b.px), { op: 0.5 })], one);
      want.push(one[0]);
    }
    assert.deepStrictEqual(out, want);

    // Zoomed in, every tile reads the full pictures: the same pixels as the full blend.
    m.V.k = 8;
    flat.makeLUT(m, 1);
    const n8 = m.lw * m.lh;
    const full8 = flat.blend(m.lut, n8, m.base, [m.rasters.a, m.rasters.b], new Uint32Array(n8));
    assert.deepStrictEqual(Array.from(flat.compose(m)), Array.from(full8));
    assert.ok(m.level.level.every((l) => l === 0), 'every tile at level 0, none beyond the rim');
  });

  it('reads the full pictures when one of them has no copies', () => {
    const m = flat.createMap({ dpr: 1, EW: 64, EH: 32 });
    m.W = 160; m.H = 120;
    m.V.k = 0.7;
    m.base = reduced.make(noise(64, 32, 11), 64, 32)[0];
    m.rasters = { a: { px: noise(64, 32, 12), op: 1 } };
    m.order = ['a'];
    flat.makeLUT(m, 1);
    const n = m.lw * m.lh;
    assert.deepStrictEqual(Array.from(flat.compose(m)),
      Array.from(flat.blend(m.lut, n, m.base, [m.rasters.a], new Uint32Array(n))));
  });
});

describe('flat map rounding', () => {
  it('rounds like Math.round, halves and the values next to them included', () => {
    const xs = [0, 0.49999999999999994, 0.5, 0.5000000000000001, 1.4999999999999998, 1.5, 2.5, 254.5, 254.49999999999997,
      255, 127.5 - 2 ** -45, 0.25, 3 * (1 - 1 / 3)];
    for (let k = 0; k < 256; k++) xs.push(k + 0.5, k + 0.5 - 2 ** -44, k + 0.5 + 2 ** -44);
    let seed = 99;
    for (let i = 0; i < 20000; i++) {
      seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
      const a = (seed >>> 24) / 255 * ((seed & 1023) / 1023);
      xs.push(((seed >>> 8) & 255) * a + ((seed >>> 16) & 255) * (1 - a));
    }
    for (const x of xs) assert.strictEqual(flat.round(x), Math.round(x), `x = ${x}`);
  });
});
