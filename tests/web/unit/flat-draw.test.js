'use strict';
// Lines, markers, hit tests, zoom, bounds and the small texts of the flat map.
const { describe, it } = require('node:test');
const assert = require('node:assert');
require('../../../www/js/core.js'); // the dot rule both views share
const flat = require('../../../www/js/flat-view.js');

function F(over, W = 1000, H = 800) { return flat.derive(Object.assign(flat.defaultView(), over || {}), W, H); }

// A context that records path calls.
function recorder() {
  const calls = [];
  const ctx = { strokeStyle: 'old', lineWidth: 3 };
  for (const name of ['beginPath', 'moveTo', 'lineTo', 'stroke']) ctx[name] = (...a) => calls.push([name, ...a]);
  return { ctx, calls };
}

describe('flat map polylines', () => {
  it('lifts the pen at undrawable vertices and long jumps', () => {
    const f = F();
    const { ctx, calls } = recorder();
    // North Pole centre: (0, −90) is the antipode; lon 0 → 180 along lat 0 is a jump across the disc.
    flat.poly(ctx, f, [[[0, 10], [0, 0], [0, -90], [0, -10], [180, -10]], [[90, 0], [91, 0]]], '#abc', 2);
    assert.strictEqual(ctx.strokeStyle, '#abc');
    assert.strictEqual(ctx.lineWidth, 2);
    assert.deepStrictEqual(calls.map((c) => c[0]),
      ['beginPath', 'moveTo', 'lineTo', 'moveTo', 'moveTo', 'moveTo', 'lineTo', 'stroke']);
  });

  it('lifts the pen at vertices with a non-finite position', () => {
    const { ctx, calls } = recorder();
    flat.poly(ctx, F(), [[[0, 10], [NaN, 5], [0, 0], [Infinity, 0], [1, 0], [2, -Infinity], [3, 0]]]);
    assert.deepStrictEqual(calls.map((c) => c[0]), ['beginPath', 'moveTo', 'moveTo', 'moveTo', 'moveTo', 'stroke']);
    assert.ok(calls.every((c) => c.slice(1).every(Number.isFinite)), 'only finite points reach the canvas');
  });

  it('joins vertices closer than 1.2·S and jumps over farther ones', () => {
    const f = F();
    const deg = (rad) => rad * 180 / Math.PI;
    // Along the 0° meridian of a North Pole map the screen distance is the arc times S.
    for (const [gap, joined] of [[1.1, true], [1.19, true], [1.21, false], [1.3, false]]) {
      const { ctx, calls } = recorder();
      flat.poly(ctx, f, [[[0, 80], [0, 80 - deg(gap)]]], '#fff', 1);
      assert.strictEqual(calls[2][0], joined ? 'lineTo' : 'moveTo', `gap ${gap}·S`);
    }
  });

  it('keeps the current style without a colour and defaults the width to 1', () => {
    const a = recorder();
    flat.poly(a.ctx, F(), [[[0, 0], [1, 0]]]);
    assert.deepStrictEqual([a.ctx.strokeStyle, a.ctx.lineWidth], ['old', 3]);
    const b = recorder();
    flat.poly(b.ctx, F(), [], '#fff');
    assert.deepStrictEqual([b.ctx.strokeStyle, b.ctx.lineWidth], ['#fff', 1]);
    assert.deepStrictEqual(b.calls.map((c) => c[0]), ['beginPath', 'stroke'], 'one path, stroked once');
  });

  it('breaks a ring that runs through the antipode', () => {
    const f = F({ lat0: 0, lon0: 0 });
    const ring = [];
    for (let lon = 150; lon <= 210; lon += 1) ring.push([lon > 180 ? lon - 360 : lon, 0]);
    const { ctx, calls } = recorder();
    flat.poly(ctx, f, [ring], '#fff', 1);
    for (let i = 1; i < calls.length; i++) {
      if (calls[i][0] !== 'lineTo') continue;
      const p = calls[i - 1];
      assert.ok(Math.abs(calls[i][1] - p[1]) + Math.abs(calls[i][2] - p[2]) < 1.2 * f.S, 'no line across the disc');
    }
    assert.ok(calls.filter((c) => c[0] === 'moveTo').length >= 2, 'the pen lifts at the antipode');
  });
});

describe('flat map graticule and land', () => {
  it('has 11 parallels, 24 meridians and five highlighted parallels', () => {
    const { plain, gold } = flat.GRID;
    assert.strictEqual(plain.length, 35);
    const parallels = plain.slice(0, 11), meridians = plain.slice(11);
    assert.deepStrictEqual(parallels.map((r) => r[0][1]), [-75, -60, -45, -30, -15, 0, 15, 30, 45, 60, 75]);
    for (const r of parallels) assert.deepStrictEqual([r.length, r[0][0], r[r.length - 1][0]], [181, -180, 180]);
    assert.deepStrictEqual(meridians.map((r) => r[0][0]), Array.from({ length: 24 }, (_, i) => -180 + 15 * i));
    for (const r of meridians) assert.deepStrictEqual([r.length, r[0][1], r[r.length - 1][1]], [90, -89, 89]);
    assert.deepStrictEqual(gold.map((r) => r[0][1]), [0, 23.44, -23.44, 66.56, -66.56]);
    for (const r of gold) assert.deepStrictEqual([r.length, r[0][0], r[r.length - 1][0]], [361, -180, 180]);
  });

  it('draws every grid line with its own stroke', () => {
    const { ctx, calls } = recorder();
    const styles = [];
    const stroke = ctx.stroke;
    ctx.stroke = () => { styles.push(ctx.strokeStyle + ' ' + ctx.lineWidth); stroke(); };
    flat.drawGrid(ctx, F());
    assert.strictEqual(calls.filter((c) => c[0] === 'stroke').length, 40);
    assert.strictEqual(styles.filter((s) => s === 'rgba(120,190,255,.22) 0.6').length, 35);
    assert.strictEqual(styles.filter((s) => s === 'rgba(255,193,69,.45) 0.6').length, 5);
  });

  it('collects outer rings and holes of every polygon, skipping features without geometry', () => {
    const sq = (x) => [[x, 0], [x + 1, 0], [x + 1, 1], [x, 0]];
    const geo = { type: 'FeatureCollection', features: [
      { type: 'Feature', geometry: { type: 'Polygon', coordinates: [sq(0), sq(10)] } },
      { type: 'Feature', geometry: null },
      { type: 'Feature', geometry: { type: 'MultiPolygon', coordinates: [[sq(20)], [sq(30), sq(40)]] } },
      { type: 'Feature', geometry: { type: 'LineString', coordinates: sq(50) } },
    ] };
    assert.deepStrictEqual(flat.landRings(geo).map((r) => r[0][0]), [0, 10, 20, 30, 40]);
    assert.deepStrictEqual(flat.landRings({ type: 'Feature', geometry: { type: 'Polygon', coordinates: [sq(5)] } }).length, 1);
    assert.deepStrictEqual(flat.landRings(null), []);
  });
});

describe('flat map markers', () => {
  it('sizes markers by the radius rule, satellites never smaller than a findable dot', () => {
    const sat = { satrec: {} };
    const cases = [[{}, 1, 1.6], [{ size: 0.3 }, 1, 1.6], [{ size: 1 }, 1, 5], [{ size: 1 }, 4, 10], [{ size: 1 }, 4.84, 11],
      [{ size: 1 }, 100, 11], [{ size: 0.1 }, 400, 1.6], [{ size: 2 }, 0.6, 10 * Math.sqrt(0.6)],
      [{ ...sat, size: 0.3 }, 1, 3], [{ ...sat, size: 0.3 }, 0.6, 3], [{ ...sat, size: 1 }, 4, 10]];
    for (const [d, k, r] of cases) assert.ok(Math.abs(flat.markerRadius(d, k) - r) < 1e-9, `${JSON.stringify(d)} at ${k}`);
  });

  it('places only drawable records within 10 pixels of the view, layer by layer', () => {
    const f = F({ lat0: 0, lon0: 0, k: 20 }, 400, 300);
    const pts = new Map([
      ['a', [{ lat: 0, lng: 0, name: 'middle' }, { lat: NaN, lng: 0 }, { lat: '5', lng: 0 }, { lat: 0, lng: 180, name: 'antipode' },
        { lat: 0, lng: NaN }, { lat: 0, lng: Infinity }, { lat: 0 }]],
      ['b', [{ lat: 0, lng: 60, name: 'east, off the view' }, { lat: 1, lng: 1, size: 1, name: 'near' }]],
    ]);
    const drawn = flat.placeMarkers(f, pts, 400, 300, 20);
    assert.deepStrictEqual(drawn.map((d) => d[3].name), ['middle', 'near']);
    assert.deepStrictEqual(drawn[0].slice(0, 3), [200, 150, 0.3 * 5 * 2.2]);
    assert.strictEqual(drawn[1][2], 11);
    // The edge rule: x = W + 10 is kept, a hair further is not.
    const edge = (x) => flat.placeMarkers({ ...f, cx: x, cy: 150 }, new Map([['c', [{ lat: 0, lng: 0 }]]]), 400, 300, 1).length;
    assert.deepStrictEqual([edge(410), edge(410.01), edge(-10), edge(-10.01)], [1, 0, 1, 0]);
  });

  it('hits the nearest marker within max(9, r + 3), the first drawn on a tie', () => {
    const a = { name: 'a' }, b = { name: 'b' }, big = { name: 'big' };
    const small = [[100, 100, 1.6, a]];
    const cases = [
      [small, 108, 100, a], [small, 100, 109, null], [small, 100, 108.99, a],
      [[[100, 100, 7, big]], 109.9, 100, big], [[[100, 100, 7, big]], 110, 100, null],
      // Equal distance: the one drawn first.
      [[[92, 100, 1.6, a], [108, 100, 1.6, b]], 100, 100, a],
      [[[108, 100, 1.6, b], [92, 100, 1.6, a]], 100, 100, b],
      // Nearest wins over first drawn.
      [[[94, 100, 1.6, a], [103, 100, 1.6, b]], 100, 100, b],
      [[], 0, 0, null],
    ];
    for (const [drawn, x, y, want] of cases) assert.strictEqual(flat.hit(drawn, x, y), want, `${x},${y}`);
  });

  it('chooses the hover cursor', () => {
    const drawn = [[100, 100, 1.6, {}], [300, 300, 10, {}]];
    const cases = [[107.9, 100, false, 'pointer'], [108, 100, false, 'grab'], [311.9, 300, false, 'pointer'],
      [312, 300, false, 'grab'], [100, 100, true, 'crosshair'], [0, 0, true, 'crosshair']];
    for (const [x, y, picking, want] of cases) assert.strictEqual(flat.hoverCursor(drawn, x, y, picking), want, `${x},${y},${picking}`);
  });
});

describe('flat map zoom and bounds', () => {
  it('zooms about a point and keeps the place under it', () => {
    const V = Object.assign(flat.defaultView(), { lat0: 50, lon0: 10, tx: 13, ty: -7, k: 1.5 });
    const before = flat.inv(flat.derive(V, 1000, 800), 640, 300);
    flat.zoomAt(V, 1000, 800, 640, 300, 2);
    assert.strictEqual(V.k, 3);
    const after = flat.inv(flat.derive(V, 1000, 800), 640, 300);
    assert.ok(Math.abs(after[0] - before[0]) < 1e-9 && Math.abs(after[1] - before[1]) < 1e-9);
  });

  it('keeps zoom within 0.6 … 400 and applies only the factor that fits', () => {
    const V = flat.defaultView();
    for (let i = 0; i < 200; i++) flat.zoomAt(V, 1000, 800, 100, 100, Math.exp(-0.0015 * 1000));
    assert.strictEqual(V.k, 0.6);
    for (let i = 0; i < 200; i++) flat.zoomAt(V, 1000, 800, 700, 500, Math.exp(0.0015 * 1000));
    assert.strictEqual(V.k, 400);
    const W = Object.assign(flat.defaultView(), { k: 300 });
    flat.zoomAt(W, 1000, 800, 1000, 400, 2);
    // f′ = 400 / 300 about (1000, 400): tx = (0 + 500 − 1000) × 4/3 − (500 − 1000).
    assert.ok(Math.abs(W.tx - (-500 * 4 / 3 + 500)) < 1e-9);
    assert.strictEqual(W.ty, 0);
  });

  it('estimates the area on screen from 25 samples', () => {
    // North Pole, whole disc: the samples span more than 300° of longitude.
    const whole = flat.bounds(F(), 1000, 800);
    assert.deepStrictEqual([whole.w, whole.e], [-180, 180]);
    assert.ok(whole.n > 89.9 && whole.s < -40);
    // Zoomed into 0°/0°: a small box.
    const f = F({ lat0: 0, lon0: 0, k: 20 });
    const b = flat.bounds(f, 1000, 800);
    assert.ok(b.w < 0 && b.e > 0 && b.s < 0 && b.n > 0 && b.e - b.w < 30);
    const want = Math.max(b.n - b.s, (b.e - b.w) * Math.cos((b.s + b.n) / 2 * Math.PI / 180));
    assert.strictEqual(b.span, want);
    // Near the date line a small view still spans −180 … 180.
    const dl = flat.bounds(F({ lat0: 10, lon0: 180, k: 20 }), 1000, 800);
    assert.deepStrictEqual([dl.w, dl.e], [-180, 180]);
    // Panned so far that no sample lies inside the rim.
    assert.strictEqual(flat.bounds(F({ tx: 5000 }), 1000, 800), null);
  });
});

describe('flat map texts and stored view', () => {
  it('writes coordinates latitude first with three decimals', () => {
    assert.strictEqual(flat.coordText([2.35222, 48.8566]), '48.857°, 2.352°');
    assert.strictEqual(flat.coordText([-0.0001, -90]), '-90.000°, -0.000°');
    assert.strictEqual(flat.coordText(null), 'beyond the rim');
  });

  it('names the saved picture after the UTC minute', () => {
    assert.strictEqual(flat.pngName(new Date('2025-03-14T09:26:53.123Z')), 'vantorel-flat-map-2025-03-14T0926.png');
  });

  it('restores centre and turn but never zoom or pan', () => {
    const base = flat.defaultView();
    const cases = [
      [null, base],
      ['not json', base],
      ['null', base],
      ['"text"', base],
      ['{"lat0":-90,"lon0":12.5,"rot":33,"k":7,"tx":40,"ty":9}', { ...base, lat0: -90, lon0: 12.5, rot: 33 }],
      ['{"lat0":"x","lon0":null,"rot":45}', { ...base, rot: 45 }],
    ];
    for (const [text, want] of cases) assert.deepStrictEqual(flat.restoreView(text), want, String(text));
  });
});

describe('flat map aircraft arrows', () => {
  // Centred on (0, 0), north is up and east to the right there; on the classic North
  // Pole map north points to the pole from wherever the aircraft is.
  const cases = [
    ['north, at the centre of a map on the equator', { lat0: 0, lon0: 0 }, { lat: 0, lng: 0, track: 0 }, 0],
    ['east', { lat0: 0, lon0: 0 }, { lat: 0, lng: 0, track: 90 }, Math.PI / 2],
    ['south', { lat0: 0, lon0: 0 }, { lat: 0, lng: 0, track: 180 }, Math.PI],
    ['west', { lat0: 0, lon0: 0 }, { lat: 0, lng: 0, track: 270 }, -Math.PI / 2],
    ['north towards the pole, below it on the polar map', {}, { lat: 45, lng: 0, track: 0 }, 0],
    ['north towards the pole, right of it on the polar map', {}, { lat: 45, lng: 90, track: 0 }, -Math.PI / 2],
    // A quarter turn of the map lays its north to the left; the arrow turns with it.
    ['north on a map turned a quarter', { lat0: 0, lon0: 0, rot: 90 }, { lat: 0, lng: 0, track: 0 }, -Math.PI / 2],
    ['east on a map turned a quarter', { lat0: 0, lon0: 0, rot: 90 }, { lat: 0, lng: 0, track: 90 }, 0],
  ];
  for (const [label, view, d, want] of cases) {
    it(`turns an arrow heading ${label}`, () => {
      const got = flat.screenHeading(F(view), d);
      const diff = Math.atan2(Math.sin(got - want), Math.cos(got - want));
      assert.ok(Math.abs(diff) < 0.01, `${got} for ${want}`);
    });
  }
  it('has no direction without a track', () => {
    for (const track of [undefined, NaN, null, '90']) assert.ok(Number.isNaN(flat.screenHeading(F(), { lat: 45, lng: 0, track })));
  });
});
