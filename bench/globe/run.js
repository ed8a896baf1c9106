#!/usr/bin/env node
// Globe benchmark in headless Chromium (WebGL through SwiftShader), against the host test
// build and the fixture world. Frame time with the default layers, with 9,000, 30,000 and
// 100,000 made-up satellites moving on the satellite tick, and with all twelve raster layers
// on, each as a ratio to an empty globe in the same run; the JS heap of each; the main-thread
// time of one satellite tick (the orbit worker moves the records, the page writes them and
// uploads the dots) against the bare propagation loop on the page over the same element
// sets, measured the same way in the same page; with 10,000 satellites, the main-thread time
// of a 24-hour pass prediction (in the worker) against one tick, and its wall time against
// a plain 10-second-step loop over the same sets (the peer).
// Run by hand: node bench/globe/run.js [rounds] (host test build from VT_HOST_BIN, else
// build/debug; the release build's vantorel-test gives steadier figures).
'use strict';
const { startWorld } = require('../../tests/browser/harness');
const { PICTURES, solid } = require('../../tests/fixture/web/flat/pictures');
const { shellTle } = require('../../tests/fixture/web/globe/sats');

const CORS = { 'Access-Control-Allow-Origin': '*' };
const TILE = solid([40, 70, 120, 255]);
const ROUNDS = Number(process.argv[2]) || 4;

async function openGlobe(world, on, sats) {
  const page = await world.page({ viewport: { width: 1400, height: 900 } });
  const ctx = page.context();
  await ctx.route(/^https:\/\/gibs\.earthdata\.nasa\.gov\//, (route) => {
    const url = new URL(route.request().url());
    const pic = PICTURES[url.searchParams.get('LAYERS')] || PICTURES.GHRSST_L4_MUR_Sea_Surface_Temperature;
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: url.pathname.startsWith('/wmts/') ? TILE : pic });
  });
  await ctx.route(/^https:\/\/server\.arcgisonline\.com\//, (route) =>
    route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: TILE }));
  const tle = shellTle(sats || 1, sats > 30000 ? 0 : 70000);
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
  }), on, { timeout: 180000 });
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

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(list.map((x) => [x.name, x.value]));
  return { task: m.TaskDuration * 1000, heap: m.JSHeapUsedSize };
}

// Main-thread milliseconds of one window: with the globe's animation paused (so that frames
// drawn meanwhile do not blur the figure), the page runs `what` (none, the bare loop, a tick
// or a pass prediction) until it is done (a tick: its answer written into the records and
// the markers' buffers), draws one frame (for a tick: the picture of the dots drawn again
// and the upload), and waits SETTLE_MS more.
const SETTLE_MS = 300;
async function windowMs(page, cdp, what) {
  await page.evaluate(() => VT.globe.globe.pauseAnimation());
  const a = await metrics(cdp);
  await page.evaluate(([kind, ms]) => new Promise((finish) => {
    const list = VT.globe.engine.data.starlink, g = VT.globe.globe;
    const end = () => {
      g.renderer().render(g.scene(), g.camera());
      setTimeout(finish, ms);
    };
    if (kind === 'bare') {
      // The bare propagation loop: SGP4 and the geodetic conversion, nothing else.
      const now = new Date(), gmst = satellite.gstime(now), out = window.benchOut || (window.benchOut = list.map(() => [0, 0, 0]));
      for (let i = 0; i < list.length; i++) {
        const pv = satellite.propagate(list[i].satrec, now);
        const geo = satellite.eciToGeodetic(pv.position, gmst);
        const o = out[i];
        o[0] = geo.latitude; o[1] = geo.longitude; o[2] = geo.height;
      }
      end();
    } else if (kind === 'tick') {
      // What the engine's satellite tick does for the layer, up to the markers' redraw.
      VT.orbits.move(list, null, (scene) => {
        VT.view.points('starlink', list, true, scene);
        const written = () => (VT.globe.markers.layers.get('starlink').dirty ? setTimeout(written, 5) : end());
        written();
      });
    } else if (kind === 'passes') {
      // A 24-hour pass prediction over the same sets, from a place in the shell's band.
      VT.orbits.passes([list], { lat: 48.2, lng: 16.4 }, Date.now(), 24, 200, (got) => {
        window.benchPasses = got.total;
        end();
      });
    } else end();
  }), [what, SETTLE_MS]);
  const b = await metrics(cdp);
  await page.evaluate(() => VT.globe.globe.resumeAnimation());
  return b.task - a.task;
}

const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];

// Tick and bare loop, each less an idle window of the same round; medians over the rounds.
// withPasses: the pass prediction's main-thread time too.
async function tickFigures(page, cdp, withPasses) {
  // The engine's own tick stays out of the windows: this bench drives the ticks.
  await page.evaluate(() => { VT.byId.starlink.sats = false; });
  const tick = [], bare = [], passes = [];
  for (let i = 0; i < ROUNDS; i++) {
    const idle = await windowMs(page, cdp, 'idle');
    bare.push(await windowMs(page, cdp, 'bare') - idle);
    tick.push(await windowMs(page, cdp, 'tick') - idle);
    // Seconds long while the worker works; with the animation paused, what else the page
    // does meanwhile (its timers) is counted to the prediction, so the figure errs high.
    if (withPasses) passes.push(await windowMs(page, cdp, 'passes') - idle);
  }
  const out = { tickMs: median(tick), bareMs: median(bare), worker: await page.evaluate(() => VT.orbits.inWorker()) };
  if (withPasses) out.passesMainMs = median(passes);
  return out;
}

// Wall time of the 24-hour prediction over the layer's sets in the worker, and of the plain
// 10-second-step loop (look angles every 10 s, a pass where the elevation comes over zero)
// over the same sets on the page.
function passWall(page) {
  return page.evaluate(() => new Promise((done) => {
    const list = VT.globe.engine.data.starlink, place = { lat: 48.2, lng: 16.4 }, from = Date.now();
    const t0 = performance.now();
    VT.orbits.passes([list], place, from, 24, 200, (got) => {
      const ours = performance.now() - t0;
      const t1 = performance.now(), obs = { latitude: place.lat * Math.PI / 180, longitude: place.lng * Math.PI / 180, height: 0 };
      let peerFound = 0;
      for (const s of list) {
        let up = false;
        for (let t = from; t <= from + 86400000; t += 10000) {
          const when = new Date(t), pv = satellite.propagate(s.satrec, when);
          const el = satellite.ecfToLookAngles(obs, satellite.eciToEcf(pv.position, satellite.gstime(when))).elevation;
          if (el >= 0 && !up) peerFound++;
          up = el >= 0;
        }
      }
      done({ ours, found: got.total, peer: performance.now() - t1, peerFound });
    });
  }));
}

async function scenario(world, name, on, sats, opts) {
  const page = await openGlobe(world, on, sats);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const a = await metrics(cdp);
  const frame = await frameTime(page, 5000);
  const b = await metrics(cdp);
  const out = { name, frame, mainPerSec: (b.task - a.task) / 5, heapMB: b.heap / 1048576 };
  if (sats) {
    out.drawn = await page.evaluate(() => VT.globe.engine.data.starlink.length);
    Object.assign(out, await tickFigures(page, cdp, opts && opts.passes));
    if (opts && opts.passes) out.wall = await passWall(page, sats);
  }
  await page.close();
  return out;
}

(async () => {
  const world = await startWorld();
  try {
    const rasters = ['rain', 'nexrad', 'imerg', 'term', 'aurora', 'goese', 'goesw', 'hima', 'viirs', 'night', 'fires', 'sst'];
    const results = [
      await scenario(world, 'empty globe', []),
      await scenario(world, 'default layers', ['rain', 'term', 'quakeday', 'bigradar']),
      await scenario(world, '9,000 moving markers', ['starlink'], 9000),
      await scenario(world, '30,000 moving markers', ['starlink'], 30000),
      await scenario(world, '100,000 moving markers', ['starlink'], 100000),
      await scenario(world, 'twelve raster layers', rasters),
    ];
    const pass = await scenario(world, '10,000 satellites, passes', ['starlink'], 10000, { passes: true });
    const base = results[0].frame;
    console.log('scenario                 ms/frame  ratio to empty  main-thread ms/s  JS heap MB  tick ms  bare loop ms  tick / bare');
    for (const r of results) {
      console.log(`${r.name.padEnd(24)} ${r.frame.toFixed(1).padStart(8)}  ${(r.frame / base).toFixed(2).padStart(14)}x` +
        `  ${r.mainPerSec.toFixed(0).padStart(16)}  ${r.heapMB.toFixed(1).padStart(10)}` +
        (r.tickMs !== undefined ? `  ${r.tickMs.toFixed(1).padStart(7)}  ${r.bareMs.toFixed(1).padStart(12)}  ${(r.tickMs / r.bareMs).toFixed(2).padStart(10)}x` : ''));
    }
    const [, , m9, m30, m100] = results;
    const goal = (ok) => (ok ? 'met' : 'NOT met');
    console.log(`orbit worker in use: ${[m9, m30, m100, pass].every((r) => r.worker) ? 'yes' : 'NO'}`);
    console.log(`tick with 9,000 moving markers: ${(m9.tickMs / m9.bareMs).toFixed(2)}x the bare loop (goal at most 1.5x): ${goal(m9.tickMs <= 1.5 * m9.bareMs)}`);
    console.log(`tick with 30,000 moving markers: ${m30.tickMs.toFixed(1)} ms main thread, ${(m30.tickMs / m30.bareMs).toFixed(2)}x the bare loop on the page (goal at most 10 ms): ${goal(m30.tickMs <= 10)}`);
    console.log(`tick with 100,000 moving markers: ${m100.tickMs.toFixed(1)} ms main thread, ${(m100.tickMs / m100.bareMs).toFixed(2)}x the bare loop (goal at most 20 ms): ${goal(m100.tickMs <= 20)}`);
    console.log(`frame time with 100,000 moving markers: ${(m100.frame / base).toFixed(2)}x the empty globe (goal at most 1.5x): ${goal(m100.frame <= 1.5 * base)}`);
    console.log(`24-hour passes of 10,000 satellites: ${pass.passesMainMs.toFixed(1)} ms main thread against one tick's ${pass.tickMs.toFixed(1)} ms (goal at most one tick): ${goal(pass.passesMainMs <= pass.tickMs)}`);
    const w = pass.wall;
    console.log(`  wall time over the same 10,000 sets: ${(w.ours / 1000).toFixed(2)} s in the worker (${w.found} passes) against ${(w.peer / 1000).toFixed(2)} s for the plain 10-second-step loop on the page (${w.peerFound} passes): ${(w.peer / w.ours).toFixed(1)}x faster`);
    console.log(`frame time with 9,000 moving markers: ${(m9.frame / base).toFixed(2)}x the empty globe (goal at most 1.3x): ${goal(m9.frame <= 1.3 * base)}`);
    console.log(`JS heap with 9,000 markers: ${m9.heapMB.toFixed(1)} MB (goal at most 40 MB): ${goal(m9.heapMB <= 40)}`);
  } finally {
    await world.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
