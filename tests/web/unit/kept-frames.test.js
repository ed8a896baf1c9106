// The clock's kept frames: a picture loaded at an instant is the same frame object at every
// visit, its overlay canvas is drawn only when read (a view that keeps its own copy never
// asks), at the size asked; the engine hands the views the frame.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage, coreInternals } = require('../load');
const { enginePage, fakeView, flush } = require('./engine-fakes');

const AT = Date.parse('2026-03-02T15:40:00Z');
const NOW = AT + 30 * 60000;
const picture = { width: 256, height: 256, naturalWidth: 256, naturalHeight: 256 };

// A page of the web site with the clock and the frame store, its picture and data fetches
// replaced by fixtures that count what is asked, and every canvas made recorded by size.
function page() {
  // No 2-D drawing in jsdom: canvases keep their size and stay clear.
  const w = loadPage({ scripts: ['js/core.js', 'js/clock.js', 'js/frame-store.js'], url: 'https://vantorel.example/vantorel/globe.html',
    before(win) { win.HTMLCanvasElement.prototype.getContext = () => null; } });
  w.Date.now = () => NOW;
  const asked = { img: 0, get: 0 }, made = [];
  const index = { host: 'https://tiles.example', radar: { past: [{ path: '/v2/radar/a', time: (AT - 600000) / 1000 }, { path: '/v2/radar/b', time: AT / 1000 }] } };
  w.VT.get = () => { asked.get++; return Promise.resolve(index); };
  w.VT.img = () => { asked.img++; return Promise.resolve(picture); };
  const canvas = w.VT.canvas;
  w.VT.canvas = (width, height) => { const c = canvas(width, height); made.push(`${c.width}x${c.height}`); return c; };
  return { w, VT: w.VT, asked, made };
}

const LOADERS = [
  ['GOES-East at its 10-minute step', (p, at) => p.VT.gibs('GOES-East_ABI_GeoColor', false, 'image/jpeg', at, 600000)],
  ['the US radar composite', (p, at) => coreInternals(p.w).nexrad(at)],
  ['the world radar mosaic', (p, at) => coreInternals(p.w).rainviewer(at)],
  ['the day and night halves', (p, at) => p.VT.byId.term.load({ at })],
];

describe('kept frames of the clock', () => {
  for (const [name, load] of LOADERS) {
    it(`${name}: one frame per instant, asked once, its overlay drawn only when read`, async () => {
      const p = page();
      const first = await load(p, AT);
      const asked = { ...p.asked };
      const again = await load(p, AT);
      assert.ok(first.frame && typeof first.frame.draw === 'function', 'a kept frame');
      assert.strictEqual(again.frame, first.frame, 'the same frame at the second visit');
      assert.deepStrictEqual(p.asked, asked, 'nothing asked again');
      assert.ok(!p.made.includes('4096x2048'), `no overlay canvas drawn yet: ${p.made}`);
      const c = first.canvas;
      assert.deepStrictEqual([c.width, c.height, first.canvas === c], [4096, 2048, true], 'drawn once when read');
      const small = first.frame.draw(2048, 1024);
      assert.deepStrictEqual([small.width, small.height], [2048, 1024], 'at the size a view asks');
      const other = await load(p, AT - 600000);
      assert.notStrictEqual(other.frame, first.frame, 'another instant, another frame');
    });
  }

  it('a world radar mosaic with a failed tile is no kept frame: the next visit asks its tiles again', async () => {
    const p = page();
    let n = 0;
    p.VT.img = () => { p.asked.img++; return n++ === 3 ? Promise.reject(new Error('image failed')) : Promise.resolve(picture); };
    const first = await coreInternals(p.w).rainviewer(AT);
    assert.strictEqual(first.frame, undefined);
    assert.strictEqual(first.canvas.width, 4096);
    const before = p.asked.img;
    const again = await coreInternals(p.w).rainviewer(AT);
    assert.strictEqual(p.asked.img - before, 16, 'all 16 tiles asked again');
    assert.ok(again.frame, 'whole now: kept');
  });

  it('the engine hands the view the kept frame, to show and ahead of play to prepare, and leaves its overlay undrawn', async () => {
    const { w, VT } = enginePage({ stored: JSON.stringify({ on: ['goese', 'term'], op: {} }), now: NOW, scripts: ['js/clock.js'] });
    let drawn = 0;
    const frame = { picture, draw: () => { drawn++; return VT.canvas(); } };
    VT.byId.goese.load = () => Promise.resolve(coreInternals(w).frameResult(frame, { at: AT }));
    VT.byId.term.load = () => Promise.resolve({ canvas: VT.canvas(), live: true }); // no kept frame
    const prepared = [];
    const view = fakeView({ prepare(id, f) { prepared.push([id, f]); } });
    const eng = VT.engine(view);
    eng.start();
    await flush();
    const [call] = view.of('raster', 'goese');
    assert.strictEqual(call[2], frame);
    await eng.preload(AT);
    assert.deepStrictEqual(prepared, [['goese', frame]], 'only the kept frame is prepared');
    assert.strictEqual(drawn, 0);
  });
});
