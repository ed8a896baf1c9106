#!/usr/bin/env node
// Flat map benchmark: one full pass and one fast pass at 1600 × 900, device ratio 1, with a
// base and three raster layers of 4096 × 2048, split into table build and blending, first in
// node and then in headless Chromium, on the very same www/js files. Peers in the same run:
// (a) the plainest gather-and-blend loop over the same table and the full pictures, the
// algorithm of a blend without reduced copies; (b) the same table built with d3-geo's
// geoAzimuthalEquidistant().invert per cell. Also: the blend at full resolution (which must
// give the plain loop's pixels exactly), the time to make a picture's reduced copies, table
// rebuilds while only data and opacity change, and, in node, how far the blend from reduced
// copies lies from the full-resolution blend at three zooms on imagery-like pictures.
// Goals: blending at most 0.5x the plain loop, table build at least 3x faster than d3-geo, a
// fast pass at most 30 % of a full pass, no rebuilds. Then the page itself (page.js).
// Run by hand: node bench/flat/run.js [runs]
'use strict';
const fs = require('fs');
const path = require('path');
const { launchChromium } = require('../../tools/chromium');
const { measurePage, reportPage } = require('./page');

const ROOT = path.resolve(__dirname, '..', '..');
const RUNS = Number(process.argv[2]) || 7;
const SCRIPTS = ['www/js/azimuthal-equidistant.js', 'www/js/flat-reduced.js', 'www/js/flat-view.js'];

// Runs where `flat` is the flat map's pure half, `reduced` its reduced copies and `d3` has
// geoAzimuthalEquidistant. With `quality`, also compares reduced and full blends.
function measure(flat, reduced, d3, runs, quality) {
  const W = 1600, H = 900, EW = 4096, EH = 2048, N = EW * EH;
  const m = flat.createMap({ dpr: 1, EW, EH });
  m.W = W; m.H = H;
  Object.assign(m.V, { lat0: 52, lon0: 13, rot: 17 });
  const time = (fn) => { const t = performance.now(); fn(); return performance.now() - t; };
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];

  // A base and three rasters with see-through parts, filled from a small generator.
  let seed = 12345;
  const next = () => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return seed; };
  const picture = (clear) => {
    const a = new Uint32Array(N);
    for (let i = 0; i < N; i++) {
      const v = next();
      a[i] = clear > 0 && (v & 255) < clear ? v & 0x00ffffff : (v | 0xff000000) >>> 0;
    }
    return a;
  };
  const makeTimes = [];
  const arrive = (px) => { makeTimes.push(time(() => reduced.make(px, EW, EH))); return px; };
  m.base = arrive(picture(0));
  m.rasters = { r1: { px: arrive(picture(100)), op: 0.85 }, r2: { px: arrive(picture(160)), op: 1 },
    r3: { px: arrive(picture(60)), op: 0.6 } };
  m.order = ['r1', 'r2', 'r3'];

  // (a) The plainest gather and blend over the same table and the full pictures.
  function plain(lut, n, base, layers, out) {
    for (let i = 0; i < n; i++) {
      const idx = lut[i];
      if (idx < 0) { out[i] = 0; continue; }
      let c = base[idx];
      for (let j = 0; j < layers.length; j++) {
        const p = layers[j].px[idx];
        const a = (p >>> 24) / 255 * layers[j].op;
        if (a <= 0.01) continue;
        const r = Math.round((p & 255) * a + (c & 255) * (1 - a));
        const g = Math.round((p >>> 8 & 255) * a + (c >>> 8 & 255) * (1 - a));
        const b = Math.round((p >>> 16 & 255) * a + (c >>> 16 & 255) * (1 - a));
        c = 0xff000000 | b << 16 | g << 8 | r;
      }
      out[i] = c;
    }
  }

  // (b) The same table through d3-geo's inverse, one call per cell.
  function d3Table(step, out) {
    const F = flat.derive(m.V, W, H);
    const proj = d3.geoAzimuthalEquidistant().rotate([-m.V.lon0, -m.V.lat0, m.V.rot]).scale(F.S).translate([F.cx, F.cy]);
    const w = Math.ceil(W / step), h = Math.ceil(H / step), s = step, rim = Math.PI * F.S;
    let i = 0;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++, i++) {
        const px = (x + 0.5) * s, py = (y + 0.5) * s;
        if (Math.hypot(px - F.cx, py - F.cy) > rim) { out[i] = -1; continue; }
        const q = proj.invert([px, py]);
        const col = Math.min(EW - 1, Math.floor((q[0] + 180) / 360 * EW));
        const row = Math.min(EH - 1, Math.max(0, Math.floor((90 - q[1]) / 180 * EH)));
        out[i] = row * EW + col;
      }
    }
    return w * h;
  }

  const layers = () => m.order.map((id) => m.rasters[id]);
  const t = { tableFull: [], blendFull: [], exactFull: [], plainFull: [], d3Full: [],
    tableFast: [], blendFast: [], exactFast: [], plainFast: [] };
  const plainOut = new Uint32Array(W * H), exactOut = new Uint32Array(W * H), d3Out = new Int32Array(W * H);
  let same = 0, cells = 0, plainSame = true;

  for (let r = 0; r < runs + 1; r++) {
    const keep = r > 0; // the first round warms up
    const rec = (name, ms) => { if (keep) t[name].push(ms); };
    for (const [step, k] of [[1, 'Full'], [2, 'Fast']]) {
      m.lutKey = '';
      rec('table' + k, time(() => flat.makeLUT(m, step)));
      const n = m.lw * m.lh;
      // Rotate which of the three blends runs first.
      const three = [() => rec('blend' + k, time(() => flat.compose(m, step === 2 ? 'fast' : ''))),
        () => rec('plain' + k, time(() => plain(m.lut, n, m.base, layers(), plainOut))),
        () => { rec('exact' + k, time(() => flat.compose(m, 'full'))); exactOut.set(m.out); }];
      for (let j = 0; j < 3; j++) three[(r + j) % 3]();
      for (let i = 0; i < n; i++) if (plainOut[i] !== exactOut[i]) { plainSame = false; break; }
      if (step === 1) {
        rec('d3Full', time(() => d3Table(1, d3Out)));
        if (r === runs) {
          for (let i = 0; i < n; i++) if (d3Out[i] === m.lut[i]) same++;
          cells = n;
        }
      }
    }
  }

  // Rebuilds while only data and opacity change, full passes throughout.
  flat.makeLUT(m, 1);
  const before = m.builds;
  for (let i = 0; i < 10; i++) {
    m.rasters.r1.op = 0.1 * i;
    flat.makeLUT(m, 1); flat.compose(m);
    m.rasters.r2 = { px: m.rasters[i % 2 ? 'r3' : 'r2'].px, op: 1 };
    flat.makeLUT(m, 1); flat.compose(m);
  }
  const rebuilds = m.builds - before;

  const out = {};
  for (const k of Object.keys(t)) out[k] = median(t[k]);
  Object.assign(out, { rebuilds, same, cells, plainSame, runs, make: median(makeTimes) });
  if (quality) out.quality = compare();
  return out;

  // Reduced against full-resolution blends at three zooms on imagery-like pictures (land
  // and sea under cloud and rain with see-through parts, detail down to 2 pixels):
  // largest per-channel difference and PSNR over the cells inside the rim.
  function compare() {
    const fbm = (cells0, weights) => {
      const f = new Float32Array(N);
      let total = 0;
      for (let o = 0; o < weights.length; o++) {
        const c = cells0 >> o, gw = EW / c, gh = EH / c + 1, lat = new Float32Array(gw * gh);
        for (let i = 0; i < lat.length; i++) lat[i] = next() / 4294967296;
        for (let y = 0; y < EH; y++) {
          const gy = y / c, y0 = gy | 0, fy = gy - y0;
          for (let x = 0; x < EW; x++) {
            const gx = x / c, x0 = gx | 0, fx = gx - x0, x1 = (x0 + 1) % gw;
            const a = lat[y0 * gw + x0] + (lat[y0 * gw + x1] - lat[y0 * gw + x0]) * fx;
            const b = lat[(y0 + 1) * gw + x0] + (lat[(y0 + 1) * gw + x1] - lat[(y0 + 1) * gw + x0]) * fx;
            f[y * EW + x] += weights[o] * (a + (b - a) * fy);
          }
        }
        total += weights[o];
      }
      for (let i = 0; i < N; i++) f[i] /= total;
      return f;
    };
    const octaves = [1, 0.5, 0.3, 0.2, 0.15, 0.12, 0.1, 0.08];   // lattice 256 px down to 2 px
    const word = (r, g, b, a) => ((a << 24) | (b << 16) | (g << 8) | r) >>> 0;
    const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));
    const land = fbm(256, octaves), cloud = fbm(256, octaves), rain = fbm(128, octaves.slice(1)), heat = fbm(512, octaves);
    const base = new Uint32Array(N), c1 = new Uint32Array(N), c2 = new Uint32Array(N), c3 = new Uint32Array(N);
    for (let i = 0; i < N; i++) {
      const v = land[i];
      base[i] = v > 0.5 ? word(clamp(60 + 300 * (v - 0.5)), clamp(110 + 200 * (v - 0.5)), 50, 255)
        : word(10, clamp(40 + 120 * v), clamp(90 + 150 * v), 255);
      const cv = cloud[i];
      c1[i] = word(clamp(200 + 100 * cv), clamp(200 + 100 * cv), 230, clamp((cv - 0.45) * 900));
      const rv = rain[i];
      c2[i] = rv > 0.6 ? word(clamp(40 + 600 * (rv - 0.6)), 220, 60, 200) : word(0, 0, 0, 0);
      c3[i] = word(clamp(255 * heat[i]), 80, clamp(255 - 255 * heat[i]), 110);
    }
    const q = flat.createMap({ dpr: 1, EW, EH });
    q.W = W; q.H = H;
    Object.assign(q.V, { lat0: 52, lon0: 13, rot: 17 });
    q.base = base;
    q.rasters = { c1: { px: c1, op: 0.9 }, c2: { px: c2, op: 1 }, c3: { px: c3, op: 0.5 } };
    q.order = ['c1', 'c2', 'c3'];
    for (const px of [base, c1, c2, c3]) reduced.make(px, EW, EH);
    const rows = [];
    for (const k of [0.6, 1, 3]) {
      for (const step of [1, 2]) {
        q.V.k = k;
        flat.makeLUT(q, step);
        const n = q.lw * q.lh, exact = flat.compose(q, 'full').slice(), approx = flat.compose(q, step === 2 ? 'fast' : '');
        let worst = 0, sq = 0, count = 0;
        const levels = [0, 0, 0, 0, 0], beyond = q.level.level.filter((l) => l === reduced.OUTSIDE).length;
        for (const l of q.level.level) if (l !== reduced.OUTSIDE) levels[l]++;
        // The copies' own averaging at the cells: each picture's pixel against the pixel of
        // the copy the cell reads, where the picture is not see-through.
        let own = 0;
        const T = q.level.tile, lists = [base, c1, c2, c3].map((px) => reduced.of(px));
        for (let i = 0; i < n; i++) {
          const idx = q.lut[i];
          if (idx < 0) continue;
          const x = i % q.lw, y = (i / q.lw) | 0, l = q.level.level[((y / T) | 0) * q.level.tw + ((x / T) | 0)];
          if (!l) continue;
          const B = Math.log2(EW), ri = ((idx >>> B) >>> l << (B - l)) | ((idx & (EW - 1)) >>> l);
          for (const list of lists) {
            const a = list[0][idx], b = list[l][ri];
            if ((a >>> 24) === 0) continue;
            for (let sh = 0; sh < 24; sh += 8) own = Math.max(own, Math.abs((a >>> sh & 255) - (b >>> sh & 255)));
          }
        }
        for (let i = 0; i < n; i++) {
          if (q.lut[i] < 0) continue;
          for (let sh = 0; sh < 24; sh += 8) {
            const d = Math.abs((exact[i] >>> sh & 255) - (approx[i] >>> sh & 255));
            if (d > worst) worst = d;
            sq += d * d;
          }
          count += 3;
        }
        const psnr = sq ? 10 * Math.log10(255 * 255 / (sq / count)) : Infinity;
        rows.push({ k, step, worst, own, psnr, levels, beyond });
      }
    }
    return rows;
  }
}

function report(where, r) {
  const f = (v) => v.toFixed(1).padStart(7);
  const full = r.tableFull + r.blendFull, fast = r.tableFast + r.blendFast;
  const goal = (ok) => (ok ? 'goal met' : 'GOAL MISSED');
  console.log(`${where}: medians of ${r.runs} runs, 1600 × 900 at ratio 1, base + 3 rasters of 4096 × 2048`);
  console.log(`  full pass ${f(full)} ms = table ${f(r.tableFull)} ms + blend ${f(r.blendFull)} ms`);
  console.log(`  fast pass ${f(fast)} ms = table ${f(r.tableFast)} ms + blend ${f(r.blendFast)} ms`);
  console.log(`  blend at full resolution ${f(r.exactFull)} ms full, ${f(r.exactFast)} ms fast`);
  console.log(`  plain loop          ${f(r.plainFull)} ms full, ${f(r.plainFast)} ms fast (same pixels as at full resolution: ${r.plainSame})`);
  console.log(`  d3-geo table        ${f(r.d3Full)} ms full (${(100 * r.same / r.cells).toFixed(2)} % of cells equal to ours)`);
  console.log(`  reduced copies of one picture, made once on arrival: ${f(r.make)} ms`);
  console.log(`  blend / plain loop      ${(r.blendFull / r.plainFull).toFixed(3)} full, ${(r.blendFast / r.plainFast).toFixed(3)} fast   (≤ 0.5: ${goal(r.blendFull / r.plainFull <= 0.5)})`);
  console.log(`  full pass / plain loop  ${(full / r.plainFull).toFixed(3)}   (table and blend together)`);
  console.log(`  d3-geo table / table    ${(r.d3Full / r.tableFull).toFixed(2)}   (≥ 3: ${goal(r.d3Full / r.tableFull >= 3)})`);
  console.log(`  fast / full pass        ${(fast / full).toFixed(3)}   (≤ 0.3: ${goal(fast / full <= 0.3)})`);
  console.log(`  table rebuilds over 20 data and opacity changes: ${r.rebuilds}   (0: ${goal(r.rebuilds === 0)})`);
  if (r.quality) {
    console.log('  reduced against full-resolution blend, imagery-like pictures, cells inside the rim:');
    for (const q of r.quality) {
      console.log(`    k = ${String(q.k).padEnd(3)} ${q.step === 1 ? 'full' : 'fast'} pass: largest channel difference ${String(q.worst).padStart(3)}, ` +
        `PSNR ${Number.isFinite(q.psnr) ? q.psnr.toFixed(1) + ' dB' : 'infinite (identical)'}; the copies' own averaging there ${q.own}; ` +
        `tiles per level 0–4: ${q.levels.join(' ')}, beyond the rim ${q.beyond}`);
    }
  }
}

async function main() {
  const flat = require(path.join(ROOT, 'www/js/flat-view.js'));
  const d3 = await import(path.join(ROOT, 'node_modules/d3-geo/dist/d3-geo.mjs'));
  const reduced = require(path.join(ROOT, 'www/js/flat-reduced.js'));
  report('node', measure(flat, reduced, d3, RUNS, true));

  const browser = await launchChromium();
  if (!browser) { console.log('chromium not found; set VT_CHROMIUM'); return; }
  try {
    const page = await browser.newPage();
    await page.route('**/*', (route) => route.abort());
    await page.setContent('<!doctype html><title>flat map</title>');
    for (const file of ['node_modules/d3-array/dist/d3-array.js', 'node_modules/d3-geo/dist/d3-geo.js', ...SCRIPTS]) {
      await page.addScriptTag({ content: fs.readFileSync(path.join(ROOT, file), 'utf8') });
    }
    const r = await page.evaluate(`(${measure.toString()})(VT.flat, VT.flatReduced, d3, ${RUNS}, false)`);
    report('chromium', r);
  } finally {
    await browser.close();
  }
  reportPage(await measurePage(RUNS));
}

main().catch((e) => { console.error(e); process.exit(1); });
