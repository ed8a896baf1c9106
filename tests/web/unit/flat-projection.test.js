'use strict';
// Projection, inverse, sampling steps and the reprojection table of the flat map.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const flat = require('../../../www/js/flat-view.js');
const proj = require('../../../www/js/azimuthal-equidistant.js');

const D2R = Math.PI / 180;

function view(over) { return Object.assign(flat.defaultView(), over || {}); }

function near(a, b, eps, what) {
  assert.ok(Math.abs(a - b) <= eps, `${what}: ${a} vs ${b}`);
}

// Angular distance between two [lon, lat] points, in degrees.
function arc(p, q) {
  const a = p[1] * D2R, b = q[1] * D2R, dl = (q[0] - p[0]) * D2R;
  const h = Math.sin((b - a) / 2) ** 2 + Math.cos(a) * Math.cos(b) * Math.sin(dl / 2) ** 2;
  return 2 * Math.asin(Math.min(1, Math.sqrt(h))) / D2R;
}

// Small deterministic generator so that failures repeat.
function rng(seed) {
  let s = seed >>> 0;
  return () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 4294967296; };
}

describe('flat map projection', () => {
  it('follows the worked example at 1000 × 800', () => {
    const cases = [
      // [view, lon, lat, x, y]
      [{}, 0, 0, 500, 592],
      [{}, 90, 0, 692, 400],
      [{}, 180, 0, 500, 208],
      [{}, 0, 45, 500, 496],
      [{ rot: 90 }, 0, 0, 692, 400],
      // South Pole in the middle: the 0° meridian points up, 90° E to the right.
      [{ lat0: -90 }, 0, 0, 500, 208],
      [{ lat0: -90 }, 90, 0, 692, 400],
      // Centre 0°/0°: north up, east right.
      [{ lat0: 0 }, 0, 45, 500, 304],
      [{ lat0: 0 }, 45, 0, 596, 400],
      [{ lat0: 0 }, 0, 0, 500, 400],
    ];
    for (const [over, lon, lat, x, y] of cases) {
      const F = proj.derive(view(over), 1000, 800);
      const p = proj.fwd(F, lon, lat);
      const what = `${JSON.stringify(over)} ${lon},${lat}`;
      near(p[0], x, 1e-6, what + ' x');
      near(p[1], y, 1e-6, what + ' y');
    }
    const F = proj.derive(view(), 1000, 800);
    near(F.S, 122.231, 0.0005, 'S');
    near(Math.PI * F.S, 384, 1e-9, 'rim radius');
  });

  it('scales with zoom and moves with pan', () => {
    const F = proj.derive(view({ k: 2, tx: 30, ty: -20 }), 1000, 800);
    assert.strictEqual(F.cx, 530);
    assert.strictEqual(F.cy, 380);
    const p = proj.fwd(F, 0, 0);
    near(p[0], 530, 1e-6, 'x');
    near(p[1], 380 + 384, 1e-6, 'y');
  });

  it('inverts its forward projection to 0.00001° for any centre, turn, zoom and pan', () => {
    const rand = rng(7);
    let checked = 0;
    for (let v = 0; v < 60; v++) {
      const V = view({ lat0: rand() * 180 - 90, lon0: rand() * 360 - 180, rot: rand() * 360 - 180,
        k: 0.6 + rand() * 20, tx: rand() * 800 - 400, ty: rand() * 600 - 300 });
      const F = proj.derive(V, 1000 + v * 7, 700 + v * 3);
      for (let i = 0; i < 400; i++) {
        const p = [rand() * 360 - 180, Math.asin(rand() * 2 - 1) / D2R];
        const s = proj.fwd(F, p[0], p[1]);
        if (!s) continue;
        const q = proj.inv(F, s[0], s[1]);
        assert.ok(q, `inverse of a drawable point at ${s}`);
        assert.ok(arc(p, q) < 1e-5, `${JSON.stringify(V)} ${p} came back as ${q}`);
        checked++;
      }
    }
    assert.ok(checked > 20000);
  });

  it('round-trips next to the antipode too', () => {
    const rand = rng(11);
    for (let i = 0; i < 200; i++) {
      const V = view({ lat0: rand() * 180 - 90, lon0: rand() * 360 - 180, rot: rand() * 360 - 180 });
      const F = proj.derive(V, 1200, 900);
      // A point at angular distance π − 0.0002 to π − 0.001 in a random direction.
      const c = Math.PI - 0.0002 - rand() * 0.0008, az = rand() * 2 * Math.PI;
      const p0 = V.lat0 * D2R;
      const lat = Math.asin(Math.sin(p0) * Math.cos(c) + Math.cos(p0) * Math.sin(c) * Math.cos(az));
      const lon = V.lon0 + Math.atan2(Math.sin(az) * Math.sin(c) * Math.cos(p0),
        Math.cos(c) - Math.sin(p0) * Math.sin(lat)) / D2R;
      const p = [lon, lat / D2R];
      const s = proj.fwd(F, p[0], p[1]);
      assert.ok(s, `distance ${c} is drawable`);
      assert.ok(arc(p, proj.inv(F, s[0], s[1])) < 1e-5, `${p}`);
    }
  });

  it('cuts the antipode and keeps points just inside the rim', () => {
    const F = proj.derive(view({ lat0: 30, lon0: 40 }), 1000, 800);
    const rim = Math.PI * F.S;
    assert.strictEqual(proj.fwd(F, -140, -30), null, 'the antipode');
    // Along the meridian through the centre, beyond the South Pole: distance = 90 + 30 + (90 − |lat|) degrees.
    const onArc = (dist) => { // dist in radians from (40, 30) going south along lon 40 / −140
      const deg = dist / D2R;
      return deg <= 120 ? [40, 30 - deg] : [-140, -90 + (deg - 120)];
    };
    for (const dist of [Math.PI - 0.00005, Math.PI - 0.0001 + 1e-7]) {
      const [lon, lat] = onArc(dist);
      assert.strictEqual(proj.fwd(F, lon, lat), null, `distance π − ${Math.PI - dist}`);
    }
    const [lon, lat] = onArc(Math.PI - 0.0002);
    const s = proj.fwd(F, lon, lat);
    assert.ok(s, 'π − 0.0002 is drawn');
    const r = Math.hypot(s[0] - F.cx, s[1] - F.cy);
    assert.ok(r < rim && r > rim - 0.001 * F.S, `radius ${r} against rim ${rim}`);
  });

  it('inverts a point exactly on the rim and nothing beyond it', () => {
    const F = proj.derive(view(), 1000, 800);
    const px = F.cx + Math.PI * F.S, py = F.cy - Math.PI * F.S;
    assert.strictEqual((px - F.cx) / F.S, Math.PI, 'fixture: ρ is exactly π along x');
    assert.strictEqual(-(py - F.cy) / F.S, Math.PI, 'fixture: ρ is exactly π along y');
    assert.ok(proj.inv(F, px, F.cy), 'on the rim, right');
    assert.ok(proj.inv(F, F.cx, py), 'on the rim, top');
    near(proj.inv(F, F.cx, py)[1], -90, 1e-9, 'the rim of a North Pole map is the South Pole');
    assert.strictEqual(proj.inv(F, px + 1e-9, F.cy), null, 'a hair outside');
    assert.strictEqual(proj.inv(F, F.cx, py - 1e-9), null, 'a hair above');
  });

  it('folds longitudes exactly as ((lon + 540) mod 360) − 180', () => {
    const rand = rng(13);
    const values = [-540, -360, -180.0000001, -180, -179.99999999999997, -0.5, 0, 179.99999999999997, 180, 359.999, 360, 539.9999999, 540, 1000, -1000];
    for (let i = 0; i < 2000; i++) values.push(rand() * 1440 - 720);
    for (const lon of values) {
      const want = ((lon + 540) % 360) - 180;
      assert.ok(Object.is(proj.fold(lon), want), `${lon}: ${proj.fold(lon)} vs ${want}`);
    }
  });

  it('inverts the centre of the disc to the centre exactly', () => {
    const rand = rng(3);
    for (let i = 0; i < 50; i++) {
      const V = view({ lat0: rand() * 180 - 90, lon0: rand() * 360 - 180, rot: rand() * 360, k: 1 + rand() * 9,
        tx: rand() * 100, ty: -rand() * 100 });
      const F = proj.derive(V, 900, 600);
      assert.deepStrictEqual(proj.inv(F, F.cx, F.cy), [V.lon0, V.lat0]);
    }
  });

  it('gives longitudes in [−180, 180) everywhere else', () => {
    const rand = rng(5);
    for (let v = 0; v < 40; v++) {
      const V = view({ lat0: rand() * 180 - 90, lon0: rand() * 360 - 180, rot: rand() * 360 - 180, k: 0.6 + rand() * 3 });
      const F = proj.derive(V, 800, 600);
      for (let i = 0; i < 500; i++) {
        const q = proj.inv(F, rand() * 800, rand() * 600);
        if (q) assert.ok(q[0] >= -180 && q[0] < 180, `lon ${q[0]}`);
      }
    }
    // Straight above the centre of a 0°/0° map lies the far side, at exactly 180°: folded to −180.
    const F = proj.derive(view({ lat0: 0, lon0: 0 }), 1000, 800);
    const q = proj.inv(F, F.cx, F.cy - 3 * F.S);
    assert.strictEqual(q[0], -180);
  });
});

describe('flat map sampling', () => {
  it('caps the device pixel ratio at 1.5', () => {
    for (const [ratio, want] of [[undefined, 1], [0, 1], [0.75, 0.75], [1, 1], [1.25, 1.25], [1.5, 1.5], [2, 1.5], [3, 1.5]]) {
      assert.strictEqual(flat.capDpr(ratio), want, String(ratio));
    }
  });

  it('samples full and fast passes at the steps of the table', () => {
    const cases = [[0.3, 1, 2], [0.49, 1, 2], [0.5, 1, 2], [1, 1, 2], [1.25, 1, 2], [1.49, 1, 2], [1.5, 2, 4]];
    for (const [dpr, full, fast] of cases) assert.deepStrictEqual(flat.steps(dpr), { full, fast }, String(dpr));
    // A device ratio of 2 draws like 1.5.
    assert.deepStrictEqual(flat.steps(flat.capDpr(2)), { full: 2, fast: 4 });
  });
});

describe('flat map reprojection table', () => {
  const EW = 64, EH = 32;

  function map(W, H, dpr, over) {
    const m = flat.createMap({ dpr, EW, EH });
    m.W = W; m.H = H;
    Object.assign(m.V, over || {});
    return m;
  }

  it('holds for every cell the picture pixel under its centre', () => {
    const cases = [
      [40, 30, 1, 1, {}],
      [41, 29, 1.5, 2, { lat0: 20, lon0: -170, rot: 33 }],
      [35, 35, 1, 2, { lat0: -60, lon0: 100, k: 1.2, tx: 7, ty: -4 }],
    ];
    for (const [W, H, dpr, step, over] of cases) {
      const m = map(W, H, dpr, over);
      const lut = flat.makeLUT(m, step);
      const w = Math.ceil(W * dpr / step), h = Math.ceil(H * dpr / step), s = step / dpr;
      assert.strictEqual(m.lw, w);
      assert.strictEqual(m.lh, h);
      assert.strictEqual(lut.length, w * h);
      const F = proj.derive(m.V, W, H);
      let inside = 0;
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const q = proj.inv(F, (x + 0.5) * s, (y + 0.5) * s);
          let want = -1;
          if (q) {
            const col = Math.min(EW - 1, Math.floor((q[0] + 180) / 360 * EW));
            const row = Math.min(EH - 1, Math.max(0, Math.floor((90 - q[1]) / 180 * EH)));
            want = row * EW + col;
            inside++;
          }
          assert.strictEqual(lut[y * w + x], want, `${JSON.stringify(over)} cell ${x},${y}`);
        }
      }
      assert.ok(inside > 0 && inside < w * h, 'the disc and its outside both appear');
    }
  });

  it('is rebuilt only when one of its nine key values changes', () => {
    const m = map(40, 30, 1);
    flat.makeLUT(m, 1);
    assert.strictEqual(m.lutKey, '40,30,1,90,0,0,1,0,0');
    flat.makeLUT(m, 1);
    assert.strictEqual(m.builds, 1, 'same key: the table in hand is used');
    const changes = [
      (mm) => { mm.W = 42; }, (mm) => { mm.H = 31; }, (mm) => { mm.V.lat0 = 10; }, (mm) => { mm.V.lon0 = 5; },
      (mm) => { mm.V.rot = 1; }, (mm) => { mm.V.k = 2; }, (mm) => { mm.V.tx = 1; }, (mm) => { mm.V.ty = 1; },
      (mm) => { mm.lutKey = ''; },
    ];
    let builds = 1;
    for (const change of changes) {
      change(m);
      flat.makeLUT(m, 1);
      assert.strictEqual(m.builds, ++builds, String(change));
    }
    // Alternating steps rebuild each time: only one table exists.
    flat.makeLUT(m, 2); flat.makeLUT(m, 1); flat.makeLUT(m, 2);
    assert.strictEqual(m.builds, builds + 3);
    assert.strictEqual(m.lutKey, '21,16,2,10,5,1,2,1,1');
  });
});
