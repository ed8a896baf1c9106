// The shared address: layers with opacities, base, instant and view read back
// from what was written, and everything else in an address ignored.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const w = loadPage({ scripts: ['js/core.js', 'js/clock.js', 'js/share-link.js'] });
const { share } = w.VT;
const NOW = Date.parse('2026-12-21T15:47:30Z');
const BASES = ['esri', 'viirs', 'marble', 'night', 'dark'];
const plain = (v) => JSON.parse(JSON.stringify(v));
const read = (search) => plain(share.read(search, { bases: BASES, now: NOW }));

describe('reading an address', () => {
  it('takes the example address whole', () => {
    assert.deepStrictEqual(read('?l=rain,quakeday,term:0.6&b=esri&t=2026-12-21T14:20Z'), {
      state: { on: ['rain', 'quakeday', 'term'], op: { term: 0.6 } }, base: 'esri', at: Date.parse('2026-12-21T14:20Z'),
      filters: null });
  });

  it('keeps only known layers, once each, with bounded opacities on picture layers', () => {
    const cases = [
      ['?l=', { on: [], op: {} }],
      ['?l=rain,rain,nope,constructor,__proto__', { on: ['rain'], op: {} }],
      ['?l=rain:0,term:1,goese:0.35', { on: ['rain', 'term', 'goese'], op: { rain: 0, term: 1, goese: 0.35 } }],
      ['?l=rain:1.5,term:-0.1,goese:1e-1,sst:x,imerg:', { on: ['rain', 'term', 'goese', 'sst', 'imerg'], op: {} }],
      ['?l=quakeday:0.5', { on: ['quakeday'], op: {} }],
      ['?l=rain:0.5:9,term', { on: ['term'], op: {} }],
      ['?l=rain%2Cterm%3A0.4', { on: ['rain', 'term'], op: { term: 0.4 } }],
    ];
    for (const [search, want] of cases) assert.deepStrictEqual(read(search).state, want, search);
    assert.strictEqual(read('?b=esri').state, null, 'no l: the saved layers');
  });

  it('ignores unknown bases, instants outside the window and malformed parts', () => {
    const cases = [
      ['?b=moon', null, null], ['?b=ESRI', null, null], ['?b=dark', 'dark', null],
      ['?t=2026-12-21T14:25Z', null, null], ['?t=2026-11-01T00:00Z', null, null], ['?t=now', null, null],
      ['?t=2026-12-20T00:00Z&b=night', 'night', Date.parse('2026-12-20T00:00Z')],
      ['?b=%E0%A4%A', null, null],
    ];
    for (const [search, base, at] of cases) {
      const r = read(search);
      assert.deepStrictEqual([r.base, r.at], [base, at], search);
    }
  });
});

describe('writing an address', () => {
  it('writes layers, chosen opacities, base and instant, and reads them back', () => {
    const parts = { state: { on: ['rain', 'quakeday', 'term'], op: { term: 0.6, rain: 0.85, quakeday: 0.2 } },
      base: 'esri', at: Date.parse('2026-12-21T14:20Z') };
    const q = share.write(parts);
    assert.strictEqual(q, '?l=rain,quakeday,term:0.6&b=esri&t=2026-12-21T14:20Z', 'a default opacity and points layers carry none');
    assert.deepStrictEqual(read(q), { state: { on: ['rain', 'quakeday', 'term'], op: { term: 0.6 } }, base: 'esri', at: parts.at,
      filters: null });
    assert.strictEqual(share.write({ state: { on: [], op: {} }, base: 'dark', at: null }), '?l=&b=dark');
  });

  it('writes play\'s speed and span when not the usual ones, and reads back exactly what it wrote', () => {
    const base = { state: { on: ['goese'], op: {} }, base: 'dark', at: null };
    const cases = [
      [{ speed: 1, span: 2 }, '?l=goese&b=dark'],
      [{ speed: 0.5, span: 2 }, '?l=goese&b=dark&speed=0.5'],
      [{ speed: 4, span: 24 }, '?l=goese&b=dark&speed=4&span=24'],
      [{ speed: 1, span: 6 }, '?l=goese&b=dark&span=6'],
      [{ speed: 2, span: 6, at: Date.parse('2026-12-21T14:20Z') }, '?l=goese&b=dark&t=2026-12-21T14:20Z&speed=2&span=6'],
    ];
    for (const [choice, want] of cases) {
      const q = share.write({ ...base, ...choice });
      assert.strictEqual(q, want);
      const back = read(q);
      assert.deepStrictEqual([back.speed || 1, back.span || 2, back.at], [choice.speed, choice.span, choice.at || null], q);
      assert.strictEqual(share.write({ ...back, speed: back.speed || 1, span: back.span || 2 }), q, `${q}: round trip`);
    }
    assert.strictEqual(share.write({ ...base, speed: 3, span: 5 }), '?l=goese&b=dark', 'nothing not offered is written');
  });

  it('reads play\'s speed and span only as written, among those offered', () => {
    const cases = [
      ['?speed=2&span=24', 2, 24], ['?speed=0.5', 0.5, undefined], ['?speed=.5&span=06', null, null],
      ['?speed=3&span=12', null, null], ['?speed=2x&span=6h', null, null], ['?speed=&span=', null, null],
      ['?speed=1e0', null, undefined], ['?l=rain', undefined, undefined],
    ];
    for (const [search, speed, span] of cases) {
      const r = share.read(search, { bases: BASES, now: NOW });
      assert.deepStrictEqual([r.speed, r.span], [speed, span], search);
    }
  });

  it('writes and reads the flat map view, pan in map units', () => {
    const V = { lat0: 51.5, lon0: -0.125, rot: -30, k: 2.5, tx: 120, ty: -60 };
    const hash = share.flatHash(V, 200);
    assert.strictEqual(hash, '#51.5,-0.125,-30,2.5,0.6,-0.3');
    assert.deepStrictEqual(plain(share.readFlat(hash)), { lat0: 51.5, lon0: -0.125, rot: -30, k: 2.5, px: 0.6, py: -0.3 });
    assert.deepStrictEqual(plain(share.readFlat('#90,0,0,1')), { lat0: 90, lon0: 0, rot: 0, k: 1, px: 0, py: 0 });
    for (const bad of ['#91,0,0,1', '#0,181,0,1', '#0,0,200,1', '#0,0,0,0.5', '#0,0,0,401', '#0,0,0,1,11,0',
      '#0,0,0', '#0,0,0,1,0', '#0,0,0,1e0', '#x,0,0,1', '']) {
      assert.strictEqual(share.readFlat(bad), null, bad);
    }
    assert.strictEqual(share.globeHash({ lat: 38, lng: -40, altitude: 2.4 }), '#38,-40,2.4');
    assert.strictEqual(share.globeHash({ lat: 48.8567, lng: 2.3508, altitude: 0.5 }), '#48.86,2.35,0.5');
  });
});

describe('keeping the address current', () => {
  const { enginePage, fakeView, manualLoader } = require('./engine-fakes');

  // A page with the real engine on a hand-driven clock and a bar that plays when told.
  function attached() {
    const { w, VT, clock } = enginePage({ scripts: ['js/clock.js', 'js/share-link.js'], lines: false,
      stored: JSON.stringify({ on: ['term'], op: {} }) });
    for (const id of ['term', 'rain']) manualLoader(VT.byId[id]);
    const eng = VT.engine(fakeView());
    let playing = false;
    const paused = [], chosen = [];
    let speed = 1, span = 2;
    const bar = { playing: () => playing, onPause: (fn) => paused.push(fn), onChoice: (fn) => chosen.push(fn),
      speed: () => speed, span: () => span };
    VT.share.attach({ engine: eng, bar, base: () => 'esri', hash: () => '#1,2,3' });
    const address = () => w.location.search + w.location.hash;
    return { w, eng, clock, address, play: (on) => { playing = on; if (!on) paused.forEach((fn) => fn()); },
      choose: (v, h) => { speed = v; span = h; chosen.forEach((fn) => fn()); } };
  }

  it('follows layer switches, opacities and the clock, and waits while play runs', async () => {
    const p = attached();
    assert.strictEqual(p.address(), '?l=term&b=esri#1,2,3', 'written at once');
    const t = p.w.VT.clock.back(null, p.w.Date.now(), 'step');
    const steps = [
      ['a layer on', () => p.eng.toggle('rain', true), '?l=term,rain&b=esri#1,2,3'],
      ['an opacity', () => p.eng.opacity('term', 0.4), '?l=term:0.4,rain&b=esri#1,2,3'],
      ['a layer off', () => p.eng.toggle('rain', false), '?l=term:0.4&b=esri#1,2,3'],
      ['the clock', () => p.eng.travel(t), `?l=term:0.4&b=esri&t=${new Date(t).toISOString().slice(0, 16)}Z#1,2,3`],
    ];
    for (const [what, act, want] of steps) {
      const before = p.address();
      act();
      assert.strictEqual(p.address(), before, `${what}: not at once`);
      await p.clock.advance(400);
      assert.strictEqual(p.address(), want, what);
    }
    p.play(true);
    p.eng.travel(null);
    await p.clock.advance(1000);
    assert.match(p.address(), /&t=/, 'while play runs the address waits');
    p.play(false);
    await p.clock.advance(400);
    assert.strictEqual(p.address(), '?l=term:0.4&b=esri#1,2,3', 'pausing writes it');
    p.choose(4, 6);
    await p.clock.advance(400);
    assert.strictEqual(p.address(), '?l=term:0.4&b=esri&speed=4&span=6#1,2,3', 'a speed and span chosen');
  });
});
