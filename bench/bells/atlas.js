#!/usr/bin/env node
// Bell atlas benchmark, run by hand (never by CI):
//
//   node bench/bells/atlas.js [rows=150000] [runs=15]
//
// Writes a synthetic inventory of `rows` towers, all inside the view at zoom 3, into the
// data folder of the host test build, opens the atlas in headless Chromium at 1600 x 900
// and measures, in the same page:
//   - the atlas's dot layer redraw at zoom 3 (every tower on screen), as on moveend;
//   - (a) a bare canvas loop that fills the same number of circles at the same places;
//   - (b) Leaflet's own canvas renderer redrawing the same rows as circleMarkers on moveend;
//   - the search for a common word, for two words and for a country (filter, list, redraw);
//   - each row's country from its position (once per load) against the search texts alone.
// Every timing ends with a one-pixel read so the canvas has really been painted.
// Prints medians in milliseconds and the ratios against the goals.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startWorld } = require('../../tests/browser/harness');
const { generate } = require('../../tools/gen-bells');

const ROWS = Number(process.argv[2] || 150000);
const RUNS = Number(process.argv[3] || 15);
// Inside the map area at zoom 3 centred on 30 N, 10 E at 1600 x 900 (map 1240 px wide).
const BOX = { s: -35, w: -95, n: 68, e: 115 };

async function main() {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-bench-bells-'));
  fs.mkdirSync(path.join(dataDir, 'Vantorel'), { recursive: true });
  fs.writeFileSync(path.join(dataDir, 'Vantorel', 'bells.json'), JSON.stringify(generate({ rows: ROWS, seed: 11, box: BOX })));
  const world = await startWorld({ dataDir });
  try {
    const page = await world.page({ viewport: { width: 1600, height: 900 } });
    const t0 = Date.now();
    await page.goto(`${world.base}bells.html`);
    await page.waitForFunction(() => !/Loading/.test(document.getElementById('bstat').textContent), null, { timeout: 120000 });
    const loadMs = Date.now() - t0;
    const r = await page.evaluate(measure, { runs: RUNS });
    report(loadMs, r);
    if (page.errors.length) console.log('page errors:', page.errors.map((e) => e.message).join('; '));
  } finally {
    await world.close();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

// Runs inside the page.
async function measure({ runs }) {
  const P = VT.atlas.page, map = P.map, S = P.state;
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const flush = (c) => c.getContext('2d').getImageData(0, 0, 1, 1);
  const frame = () => new Promise((res) => requestAnimationFrame(() => res()));
  const time = async (fn, c) => {
    const out = [];
    for (let i = 0; i < runs; i++) {
      await frame();
      const t = performance.now();
      fn();
      flush(c);
      out.push(performance.now() - t);
    }
    return median(out);
  };

  map.setView([30, 10], 3, { animate: false });
  const ours = document.querySelector('#bmap .leaflet-overlay-pane canvas');
  const redraw = await time(() => map.fire('moveend'), ours);
  const n = S.hits;

  // (a) The bare loop: the same circles, one fill each, nothing else.
  const size = map.getSize(), dpr = window.devicePixelRatio || 1, r = VT.atlas.radius(3);
  const xs = S.hx.slice(0, n), ys = S.hy.slice(0, n);
  // In the page over the map, like the other two, so all three are painted alike.
  const rect = document.getElementById('bmap').getBoundingClientRect();
  const bare = document.createElement('canvas');
  bare.style.cssText = `position:fixed;left:${rect.left}px;top:${rect.top}px;width:${rect.width}px;height:${rect.height}px;z-index:5000`;
  document.body.appendChild(bare);
  const bareLoop = () => {
    bare.width = Math.round(size.x * dpr); bare.height = Math.round(size.y * dpr);
    const ctx = bare.getContext('2d');
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.fillStyle = '#f4d35e';
    for (let i = 0; i < n; i++) { ctx.beginPath(); ctx.arc(xs[i], ys[i], r, 0, Math.PI * 2); ctx.fill(); }
  };
  const bareMs = await time(bareLoop, bare);
  bare.remove();

  // (b) Leaflet's canvas renderer with one circleMarker per shown row, on a map of the same size.
  const div = document.createElement('div');
  div.style.cssText = `position:fixed;left:${rect.left}px;top:${rect.top}px;width:${rect.width}px;height:${rect.height}px;z-index:5000;background:#000`;
  document.body.appendChild(div);
  const lm = L.map(div, { preferCanvas: true, zoomControl: false, attributionControl: false }).setView([30, 10], 3);
  const renderer = L.canvas();
  const addStart = performance.now();
  for (const i of S.shown) {
    const row = S.rows[i];
    L.circleMarker([row[0], row[1]], { renderer, radius: r, stroke: false, fillOpacity: 1,
      fillColor: VT.atlas.colour(S.status[row[3]]) || '#fff' }).addTo(lm);
  }
  await frame(); await frame();
  const addMs = performance.now() - addStart;
  const lc = div.querySelector('canvas');
  const markers = await time(() => lm.fire('moveend'), lc);
  lm.remove(); div.remove();

  // Search: a common word, then two words; the list and the redraw are included.
  const searchTime = async (q) => {
    const out = [];
    let shown = 0;
    for (let i = 0; i < runs; i++) {
      P.search('');
      await frame();
      const t = performance.now();
      P.search(q);
      flush(ours);
      out.push(performance.now() - t);
      shown = S.shown.length;
    }
    P.search('');
    return { ms: median(out), matches: shown };
  };
  const common = await searchTime('eglise');
  const two = await searchTime('reims eglise');

  // Countries: filing the outlines, then the search texts of every row with the country of
  // its position against the same texts without it; and a search for a country.
  const topo = await (await fetch('data/countries-110m.json')).json();
  const fileStart = performance.now();
  const of = VT.countryOf(topojson.feature(topo, topo.objects.countries).features);
  const fileMs = performance.now() - fileStart;
  const texts = (fn) => { const out = []; for (let i = 0; i < Math.min(runs, 7); i++) { const t = performance.now(); fn(); out.push(performance.now() - t); } return median(out); };
  const withCountry = texts(() => VT.atlas.haystacks(S.rows, of));
  const without = texts(() => VT.atlas.haystacks(S.rows));
  const country = await searchTime('france');
  return { rows: S.rows.length, n, dpr, redraw, bareMs, markers, addMs, common, two, fileMs, withCountry, without, country };
}

function report(loadMs, r) {
  const f = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`bell atlas, ${r.rows.toLocaleString('en-US')} rows, ${r.n.toLocaleString('en-US')} dots on screen, 1600 x 900, device pixel ratio ${r.dpr}`);
  console.log(`  page load to summary line          ${loadMs} ms`);
  console.log(`  dot layer redraw at zoom 3         ${f(r.redraw)}`);
  console.log(`  (a) bare canvas loop               ${f(r.bareMs)}`);
  console.log(`  (b) Leaflet circleMarkers redraw   ${f(r.markers)}   (adding them took ${f(r.addMs)})`);
  console.log(`  search "eglise"                    ${f(r.common.ms)}   (${r.common.matches.toLocaleString('en-US')} matches)`);
  console.log(`  search "reims eglise"              ${f(r.two.ms)}   (${r.two.matches.toLocaleString('en-US')} matches)`);
  console.log(`  search "france"                    ${f(r.country.ms)}   (${r.country.matches.toLocaleString('en-US')} matches)`);
  console.log(`  country outlines filed             ${f(r.fileMs)}`);
  console.log(`  search texts with countries        ${f(r.withCountry)}   without ${f(r.without)}   (${(r.withCountry / r.without).toFixed(2)}x, once per load)`);
  const vsBare = r.redraw / r.bareMs, vsMarkers = r.markers / r.redraw;
  const ok = (b) => (b ? 'met' : 'NOT met');
  console.log(`  redraw / bare loop      ${vsBare.toFixed(2)}x   goal at most 1.5x: ${ok(vsBare <= 1.5)}`);
  console.log(`  circleMarkers / redraw  ${vsMarkers.toFixed(2)}x   goal at least 5x: ${ok(vsMarkers >= 5)}`);
  console.log(`  search under 100 ms     ${ok(r.common.ms < 100 && r.two.ms < 100)}`);
}

main().catch((e) => { console.error(e); process.exit(1); });
