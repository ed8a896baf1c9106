'use strict';
// The screen transform of a gesture frame: the last composed picture moved to the view as it
// is now, and none when the picture no longer fits the plane.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const flat = require('../../../www/js/flat-view.js');
const gesture = require('../../../www/js/flat-gesture.js');

describe('flat map gesture transform', () => {
  it('puts every place where a pass at the new view would draw it', () => {
    const W = 1000, H = 800;
    const from = { lat0: 35, lon0: -20, rot: 25, k: 1.3, tx: 12, ty: -40 };
    const moves = [
      ['pan', { tx: 52, ty: -15 }],
      ['zoom in about a point', (() => { const V = Object.assign({}, from); flat.zoomAt(V, W, H, 610, 330, 1.7); return V; })()],
      ['zoom out and pan', { k: 0.7, tx: -90, ty: 140 }],
      ['double click at the edge', (() => { const V = Object.assign({}, from); flat.zoomAt(V, W, H, 990, 10, 2); return V; })()],
    ];
    const shown = gesture.snapshot(from, W, H, 1.5);
    for (const [what, change] of moves) {
      const V = Object.assign({}, from, change);
      const T = gesture.transform(shown, V, W, H, 1.5);
      assert.ok(T, what);
      const F0 = flat.derive(from, W, H), F1 = flat.derive(V, W, H);
      for (const [lon, lat] of [[-20, 35], [0, 0], [100, -30], [-170, 60], [45, 80]]) {
        const a = flat.fwd(F0, lon, lat), b = flat.fwd(F1, lon, lat);
        assert.ok(Math.abs(T.f * a[0] + T.ex - b[0]) < 1e-9 && Math.abs(T.f * a[1] + T.ey - b[1]) < 1e-9,
          `${what}: ${lon}, ${lat}`);
      }
    }
    assert.deepStrictEqual(gesture.transform(shown, from, W, H, 1.5), { f: 1, ex: 0, ey: 0 }, 'no change');
  });

  it('gives none when the centre, the turn, the size or the pixel ratio changed, or before any picture', () => {
    const V = { lat0: 90, lon0: 0, rot: 0, k: 1, tx: 0, ty: 0 };
    const shown = gesture.snapshot(V, 800, 600, 1);
    for (const [what, v, W, H, dpr] of [
      ['centre', Object.assign({}, V, { lat0: 89 }), 800, 600, 1],
      ['centre longitude', Object.assign({}, V, { lon0: 1 }), 800, 600, 1],
      ['turn', Object.assign({}, V, { rot: 1 }), 800, 600, 1],
      ['width', V, 801, 600, 1],
      ['height', V, 800, 599, 1],
      ['pixel ratio', V, 800, 600, 1.5],
    ]) assert.strictEqual(gesture.transform(shown, v, W, H, dpr), null, what);
    assert.strictEqual(gesture.transform(null, V, 800, 600, 1), null);
  });
});
