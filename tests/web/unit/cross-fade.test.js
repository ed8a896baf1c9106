// The radar's cross-fade around a view, in node with canvases that record how
// they are drawn and timers run by hand: blends between two frames of a layer it
// fades, the new frame at the end, everything else handed on as it came.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const { VT } = loadPage({ scripts: ['js/cross-fade.js'] });

// A canvas whose context notes each drawing with the state it was drawn in.
function canvas(name, w = 4, h = 2) {
  const drawn = [];
  const g = { globalAlpha: 1, globalCompositeOperation: 'source-over', setTransform() {},
    drawImage(img) { drawn.push([img.name, g.globalCompositeOperation, Number(g.globalAlpha.toFixed(3))]); } };
  return { name, width: w, height: h, drawn, getContext: () => g };
}

function faded({ on = () => true, ms = 300 } = {}) {
  const shown = [], timers = [];
  const view = {
    raster: (id, c, op) => shown.push([id, c.name, op, c.drawn ? c.drawn.slice() : null]),
    clear: (id) => shown.push([id, 'cleared']),
    bounds: () => 'the bounds',
  };
  let n = 0;
  const v = VT.crossFade(view, {
    on, ms: () => ms, canvas: (w, h) => canvas(`blend${++n}`, w, h),
    later: (fn, wait) => { timers.push({ fn, wait }); return timers.length - 1; },
    cancel: (t) => { timers[t] = null; },
  });
  const run = () => { const t = timers.find((x) => x); timers[timers.indexOf(t)] = null; t.fn(); return t.wait; };
  return { v, shown, timers, run, pending: () => timers.filter((x) => x).length };
}

describe('cross-fading radar frames', () => {
  it('shows two blends of the old and new frame, then the new one, over the time given', () => {
    const f = faded();
    const a = canvas('a'), b = canvas('b');
    f.v.raster('rain', a, 0.85);
    assert.deepStrictEqual(f.shown, [['rain', 'a', 0.85, []]], 'the first frame as it is');
    f.shown.length = 0;
    f.v.raster('rain', b, 0.85);
    assert.deepStrictEqual(f.shown, [['rain', 'blend1', 0.85, [['a', 'copy', 0.667], ['b', 'lighter', 0.333]]]],
      'the old frame weighted down, the new one added');
    assert.strictEqual(f.run(), 100);
    assert.strictEqual(f.run(), 100);
    assert.deepStrictEqual(f.shown.map((s) => [s[1], s[3]]), [
      ['blend1', [['a', 'copy', 0.667], ['b', 'lighter', 0.333]]],
      ['blend2', [['a', 'copy', 0.333], ['b', 'lighter', 0.667]]],
      ['b', []],
    ]);
    assert.strictEqual(f.pending(), 0);
  });

  it('hands on the first frame, the same picture again, a layer not faded and the rest of the view', () => {
    const f = faded({ on: (id) => id === 'rain' });
    const cases = [['goese', canvas('g1')], ['goese', canvas('g2')], ['rain', canvas('r1')], ['rain', null]];
    let last = null;
    for (const [id, c] of cases) { last = c || last; f.v.raster(id, last, 1); }
    assert.deepStrictEqual(f.shown.map((s) => s[1]), ['g1', 'g2', 'r1', 'r1']);
    assert.strictEqual(f.pending(), 0);
    assert.strictEqual(f.v.bounds(), 'the bounds');
  });

  it('blends kept frames through the canvases they paint, each painted once, at the new picture\'s size', () => {
    const f = faded();
    const painted = [];
    const kept = (name, w, h) => ({ name: `kept ${name}`, draw: () => { painted.push(name); return canvas(name, w, h); } });
    const [a, b, c] = [kept('a', 4, 2), kept('b', 8, 4), kept('c', 8, 4)];
    f.v.raster('rain', a, 1);
    assert.deepStrictEqual(painted, [], 'a frame shown as it is is not painted here');
    f.v.raster('rain', b, 1);
    f.run();
    f.v.raster('rain', c, 1);
    f.run();
    f.run();
    assert.deepStrictEqual(painted, ['a', 'b', 'c']);
    const blends = f.shown.filter((s) => s[1].startsWith('blend'));
    assert.deepStrictEqual(blends.map((s) => s[3].map((d) => d[0])), [['a', 'b'], ['a', 'b'], ['b', 'c'], ['b', 'c']]);
    assert.strictEqual(f.shown.at(-1)[1], 'kept c', 'the kept frame itself at the end');
  });

  it('starts again from the frame last given when a new one comes during a fade, and stops when the layer goes', () => {
    const f = faded();
    const [a, b, c] = ['a', 'b', 'c'].map((n) => canvas(n));
    f.v.raster('rain', a, 1);
    f.v.raster('rain', b, 1);
    f.v.raster('rain', c, 1);
    assert.deepStrictEqual(f.shown.slice(2).map((s) => s[3].map((d) => d[0])), [['b', 'c']], 'from b, the frame given last');
    assert.strictEqual(f.pending(), 1, 'the fade to b is called off');
    f.v.clear('rain');
    assert.strictEqual(f.pending(), 0);
    f.shown.length = 0;
    f.v.raster('rain', a, 1);
    assert.deepStrictEqual(f.shown.map((s) => s[1]), ['a'], 'after a clear, a first frame again');
  });
});
