#!/usr/bin/env node
// Globe benchmark in headless Chromium (WebGL through SwiftShader), against the host test
// build and the fixture world: frame time with the default layers, with 9,000 merged
// markers moving on the satellite tick, and with all twelve raster layers on, each as a
// ratio to the same globe library drawing an empty globe in the same run; the main-thread
// time of one satellite tick; the JS heap after the twelve rasters.
// Run by hand: node bench/globe/run.js (after tools/test.sh has built build/debug).
'use strict';
const { startWorld } = require('../../tests/browser/harness');
const { PICTURES, solid } = require('../../tests/fixture/web/flat/pictures');

const CORS = { 'Access-Control-Allow-Origin': '*' };
const TILE = solid([40, 70, 120, 255]);
const SATS = 9000;

// 9,000 element sets in a Starlink-like shell: one template, planes and phases spread out.
function starlinkTle(n) {
  const rows = [];
  const pad = (v, w, d) => v.toFixed(d).padStart(w, ' ');
  for (let i = 0; i < n; i++) {
    const num = String(70000 + i).padStart(5, '0');
    const raan = (i % 72) * 5;
    const anomaly = (Math.floor(i / 72) * 2.88) % 360;
    rows.push(`BENCHSAT ${i}`);
    rows.push(`1 ${num}U 26001A   26355.50000000  .00001000  00000-0  10000-3 0  9990`);
    rows.push(`2 ${num}  53.0500 ${pad(raan, 8, 4)} 0001000  90.0000 ${pad(anomaly, 8, 4)} 15.06000000123450`);
  }
  return rows.join('\n') + '\n';
}

async function openGlobe(world, on) {
  const page = await world.page({ viewport: { width: 1400, height: 900 } });
  const ctx = page.context();
  await ctx.route(/^https:\/\/gibs\.earthdata\.nasa\.gov\//, (route) => {
    const url = new URL(route.request().url());
    const pic = PICTURES[url.searchParams.get('LAYERS')] || PICTURES.GHRSST_L4_MUR_Sea_Surface_Temperature;
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: url.pathname.startsWith('/wmts/') ? TILE : pic });
  });
  await ctx.route(/^https:\/\/server\.arcgisonline\.com\//, (route) =>
    route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: TILE }));
  const tle = starlinkTle(SATS);
  await ctx.route(/^https:\/\/celestrak\.org\//, (route) =>
    route.fulfill({ status: 200, contentType: 'text/plain', headers: CORS, body: tle }));
  await page.addInitScript((layers) => {
    localStorage.setItem('vt.layers.v1', JSON.stringify({ on: layers, op: {} }));
    localStorage.setItem('vt.base', 'esri');
  }, on);
  await page.goto(world.base + 'globe.html');
  await page.waitForFunction(() => !!(window.VT && VT.globe && VT.globe.engine));
  // Wait until every layer that is on shows its result.
  await page.waitForFunction((layers) => layers.every((id) => {
    const el = document.querySelector(`[data-st="${id}"]`);
    return el && /\b(ok|err)\b/.test(el.className);
  }), on, { timeout: 120000 });
  await page.waitForTimeout(2000);
  return page;
}

// Mean milliseconds per animation frame over a window.
function frameTime(page, ms) {
  return page.evaluate((span) => new Promise((resolve) => {
    let frames = 0;
    const t0 = performance.now();
    function step(t) {
      frames++;
      if (t - t0 < span) requestAnimationFrame(step);
      else resolve((t - t0) / frames);
    }
    requestAnimationFrame(step);
  }), ms);
}

async function taskMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
  return { task: m.TaskDuration * 1000, heap: m.JSHeapUsedSize };
}

// Main-thread time of one satellite tick: the engine's own work (propagation and the
// hand-over, timed directly) plus the long tasks of the 2 s after it (the 30 ms redraw
// and the library's rebuild of the merged object in its next frames), less the long
// tasks of an equal window without a tick.
async function tickMs(page, rounds) {
  return page.evaluate(async (n) => {
    const list = VT.globe.engine.data.starlink;
    const tasks = [];
    new PerformanceObserver((l) => { for (const e of l.getEntries()) tasks.push([e.startTime, e.duration]); })
      .observe({ type: 'longtask', buffered: false });
    const sum = (a, b) => tasks.filter(([t]) => t >= a && t < b).reduce((x, [, d]) => x + d, 0);
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    const out = [];
    for (let i = 0; i < n; i++) {
      const i0 = performance.now();
      await wait(2000);
      const i1 = performance.now();
      VT.satMove(list);
      VT.view.points('starlink', list, true);
      const move = performance.now() - i1;
      await wait(2000);
      const i2 = performance.now();
      await wait(50);
      const idle = sum(i0, i1);
      // The hand-over itself may show as a long task: count it once.
      out.push({ move, rebuild: Math.max(0, sum(i1, i2) - idle - (move > 50 ? move : 0)) });
    }
    return out;
  }, rounds);
}

async function scenario(world, name, on, extra) {
  const page = await openGlobe(world, on);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const a = await taskMs(cdp);
  const frame = await frameTime(page, 5000);
  const b = await taskMs(cdp);
  const out = { name, frame, mainPerSec: (b.task - a.task) / 5, heapMB: b.heap / 1048576 };
  if (extra) Object.assign(out, await extra(page, cdp));
  await page.close();
  return out;
}

(async () => {
  const world = await startWorld();
  try {
    const results = [];
    results.push(await scenario(world, 'empty globe', []));
    results.push(await scenario(world, 'default layers', ['rain', 'term', 'quakeday', 'bigradar']));
    results.push(await scenario(world, '9,000 merged markers', ['starlink'], async (page) => {
      const parts = await tickMs(page, 4);
      const mean = (k) => parts.reduce((sum, p) => sum + p[k], 0) / parts.length;
      return { tickMs: mean('move') + mean('rebuild'), moveMs: mean('move') };
    }));
    const rasters = ['rain', 'nexrad', 'imerg', 'term', 'aurora', 'goese', 'goesw', 'hima', 'viirs', 'night', 'fires', 'sst'];
    results.push(await scenario(world, 'twelve raster layers', rasters));

    const base = results[0].frame;
    console.log('scenario                 ms/frame  ratio to empty  main-thread ms/s  JS heap MB  tick ms');
    for (const r of results) {
      console.log(`${r.name.padEnd(24)} ${r.frame.toFixed(1).padStart(8)}  ${(r.frame / base).toFixed(2).padStart(14)}x` +
        `  ${r.mainPerSec.toFixed(0).padStart(16)}  ${r.heapMB.toFixed(1).padStart(10)}` +
        (r.tickMs !== undefined ? `  ${r.tickMs.toFixed(1)} (propagation and hand-over ${r.moveMs.toFixed(1)})` : ''));
    }
    const tick = results[2].tickMs;
    console.log(`satellite tick with ${SATS} merged markers: ${tick.toFixed(1)} ms of main-thread time (goal at most 100 ms): ${tick <= 100 ? 'met' : 'NOT met'}`);
  } finally {
    await world.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
