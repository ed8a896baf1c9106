#!/usr/bin/env node
// Flat map benchmark: one full pass and one fast pass at 1600 × 900, device ratio 1, with a
// base and three raster layers of 4096 × 2048, split into table build and blending, first in
// node and then in headless Chromium, on the very same www/js/flat-view.js. Peers in the
// same run: (a) the plainest gather-and-blend loop over the same table and arrays, the floor
// set by the gather's cache misses; (b) the same table built with d3-geo's
// geoAzimuthalEquidistant().invert per cell. Also counts table rebuilds while only data and
// opacity change. Goals: blending within 1.2x the plain loop, table build at least 3x faster
// than d3-geo, a fast pass under 30 % of a full pass, no rebuilds.
// Run by hand: node bench/flat/run.js [runs]
'use strict';
const fs = require('fs');
const path = require('path');
const { launchChromium } = require('../../tools/chromium');
const { measurePage, reportPage } = require('./page');

const ROOT = path.resolve(__dirname, '..', '..');
const RUNS = Number(process.argv[2]) || 7;

// Runs where `flat` is the flat map's pure half and `d3` has geoAzimuthalEquidistant.
function measure(flat, d3, runs) {
  const W = 1600, H = 900, EW = 4096, EH = 2048, N = EW * EH;
  const m = flat.createMap({ dpr: 1, EW, EH });
  m.W = W; m.H = H;
  Object.assign(m.V, { lat0: 52, lon0: 13, rot: 17 });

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
  m.base = picture(0);
  m.rasters = { r1: { px: picture(100), op: 0.85 }, r2: { px: picture(160), op: 1 }, r3: { px: picture(60), op: 0.6 } };
  m.order = ['r1', 'r2', 'r3'];

  // (a) The plainest gather and blend over the same table and arrays.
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

  const time = (fn) => { const t = performance.now(); fn(); return performance.now() - t; };
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const layers = () => m.order.map((id) => m.rasters[id]);
  const t = { tableFull: [], blendFull: [], plainFull: [], d3Full: [], tableFast: [], blendFast: [], plainFast: [] };
  const plainOut = new Uint32Array(W * H), d3Out = new Int32Array(W * H);
  let same = 0, cells = 0, plainSame = true;

  for (let r = 0; r < runs + 1; r++) {
    const keep = r > 0; // the first round warms up
    const rec = (name, ms) => { if (keep) t[name].push(ms); };
    for (const [step, tn, bn, pn] of [[1, 'tableFull', 'blendFull', 'plainFull'], [2, 'tableFast', 'blendFast', 'plainFast']]) {
      m.lutKey = '';
      rec(tn, time(() => flat.makeLUT(m, step)));
      const n = m.lw * m.lh;
      // Alternate which of the two blends runs first.
      const ours = () => rec(bn, time(() => flat.compose(m)));
      const theirs = () => rec(pn, time(() => plain(m.lut, n, m.base, layers(), plainOut)));
      if (r % 2) { ours(); theirs(); } else { theirs(); ours(); }
      for (let i = 0; i < n; i++) if (plainOut[i] !== m.out[i]) { plainSame = false; break; }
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
  return Object.assign(out, { rebuilds, same, cells, plainSame, runs });
}

function report(where, r) {
  const f = (v) => v.toFixed(1).padStart(7);
  const full = r.tableFull + r.blendFull, fast = r.tableFast + r.blendFast;
  const goal = (ok) => (ok ? 'goal met' : 'GOAL MISSED');
  console.log(`${where}: medians of ${r.runs} runs, 1600 × 900 at ratio 1, base + 3 rasters of 4096 × 2048`);
  console.log(`  full pass ${f(full)} ms = table ${f(r.tableFull)} ms + blend ${f(r.blendFull)} ms`);
  console.log(`  fast pass ${f(fast)} ms = table ${f(r.tableFast)} ms + blend ${f(r.blendFast)} ms`);
  console.log(`  plain loop          ${f(r.plainFull)} ms full, ${f(r.plainFast)} ms fast (same pixels: ${r.plainSame})`);
  console.log(`  d3-geo table        ${f(r.d3Full)} ms full (${(100 * r.same / r.cells).toFixed(2)} % of cells equal to ours)`);
  console.log(`  blend / plain loop      ${(r.blendFull / r.plainFull).toFixed(3)} full, ${(r.blendFast / r.plainFast).toFixed(3)} fast   (≤ 1.2: ${goal(r.blendFull / r.plainFull <= 1.2)})`);
  console.log(`  d3-geo table / table    ${(r.d3Full / r.tableFull).toFixed(2)}   (≥ 3: ${goal(r.d3Full / r.tableFull >= 3)})`);
  console.log(`  fast / full pass        ${(fast / full).toFixed(3)}   (< 0.3: ${goal(fast / full < 0.3)})`);
  console.log(`  table rebuilds over 20 data and opacity changes: ${r.rebuilds}   (0: ${goal(r.rebuilds === 0)})`);
}

async function main() {
  const flat = require(path.join(ROOT, 'www/js/flat-view.js'));
  const d3 = await import(path.join(ROOT, 'node_modules/d3-geo/dist/d3-geo.mjs'));
  report('node', measure(flat, d3, RUNS));

  const browser = await launchChromium();
  if (!browser) { console.log('chromium not found; set VT_CHROMIUM'); return; }
  try {
    const page = await browser.newPage();
    await page.route('**/*', (route) => route.abort());
    await page.setContent('<!doctype html><title>flat map</title>');
    for (const file of ['node_modules/d3-array/dist/d3-array.js', 'node_modules/d3-geo/dist/d3-geo.js', 'www/js/flat-view.js']) {
      await page.addScriptTag({ content: fs.readFileSync(path.join(ROOT, file), 'utf8') });
    }
    const r = await page.evaluate(`(${measure.toString()})(VT.flat, d3, ${RUNS})`);
    report('chromium', r);
  } finally {
    await browser.close();
  }
  reportPage(await measurePage(RUNS));
}

main().catch((e) => { console.error(e); process.exit(1); });
