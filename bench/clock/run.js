#!/usr/bin/env node
// Clock benchmark, on each map page in headless Chromium against the host test build and
// the fixture world (run it inside a private network namespace, as the browser tests):
// with the default layers and both radars on, one clock step (10 minutes back, within
// the two hours already loaded) against one refresh of the same layers, in the same run;
// the requests made while play steps through the loaded two hours (goal: none); the
// memory held by two hours of radar frames (pixel bytes of the kept pictures, and the
// page's script heap before and after loading them); and the world radar within the
// fixture RainViewer's limit of 100 requests a minute while play loads the two hours:
// requests per frame, the busiest minute against the limit, requests refused, and how
// soon play had its first frame and all of them against the least time the limit allows.
// Goals: a step costs at most one refresh (ratio at most 1); the busiest minute at most
// the limit (ratio at most 1) with nothing refused.
// Run by hand: unshare --net bash -c 'ip link set lo up && node bench/clock/run.js [steps]'
'use strict';
const { startWorld } = require('../../tests/browser/harness');
const { open, rainCounted, rainTilesAsked, busiestWindow, STEP } = require('../../tests/browser/clock-world');
const { png } = require('../../tests/fixture/web/flat/pictures');

const STEPS = Number(process.argv[2]) || 9;
const ON = ['rain', 'nexrad', 'term', 'quakeday', 'bigradar'];
const FOLLOW = ['rain', 'nexrad', 'term', 'quakeday'];
const MiB = 1024 * 1024;
const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
// A US radar composite of the desktop size, so that the pictures held weigh what real ones do.
const IEM = png(2400, 1084, (x, y) => ((x >> 5) + (y >> 5)) % 7 ? [0, 0, 0, 0] : [40, 200, 90, 220]);

// The page's engine and bar, whichever map it is.
const PAGE = `(() => { const p = (VT.flat && VT.flat.page) || VT.globe; return { engine: p.engine, bar: p.bar }; })()`;

// Every layer that is on shows a result (not loading), and those that follow the clock name `label`.
function settled(page, label) {
  return page.waitForFunction(([on, follow, lab]) => on.every((id) => {
    const el = document.querySelector(`[data-st="${id}"]`);
    if (!el || !/\bok\b/.test(el.className)) return false;
    return !lab || !follow.includes(id) || el.textContent.includes(lab);
  }), [ON, FOLLOW, label], { timeout: 120000 });
}

async function heap(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
}

async function bench(world, file) {
  const { page, asked: pageAsked } = await open(world, file, { store: { 'vt.layers.v1': JSON.stringify({ on: ON, op: {} }) }, iemPicture: IEM });
  await settled(page, null);
  const heap0 = await heap(page);

  // One refresh of the layers: every loader again, until every status line is back.
  const refresh = [];
  for (let i = 0; i < STEPS; i++) {
    refresh.push(await page.evaluate(`(async () => {
      const { engine } = ${PAGE};
      const t = performance.now();
      engine.reloadAll();
      await new Promise((ok) => { const f = () => (${JSON.stringify(ON)}.every((id) => /\\bok\\b/.test(document.querySelector('[data-st="' + id + '"]').className)) ? ok() : setTimeout(f, 5)); f(); });
      return performance.now() - t;
    })()`));
  }

  // Load the two hours once with play, newest first, within RainViewer's limit; then
  // time single steps back within them.
  const span = await page.evaluate(() => VT.clock.playSpan(Date.now()));
  const rain0 = await rainCounted(world), tiles0 = new Set(await rainTilesAsked(world));
  const t0 = Date.now();
  await page.evaluate(`${PAGE}.bar.play()`);
  await page.waitForFunction(`${PAGE}.bar.ready(${span[span.length - 1]})`, null, { timeout: 600000 });
  const firstMs = Date.now() - t0;
  await page.waitForFunction(`${JSON.stringify(span)}.every((t) => ${PAGE}.bar.ready(t))`, null, { timeout: 600000 });
  const allMs = Date.now() - t0;
  await page.evaluate(`${PAGE}.bar.pause()`);
  const rain1 = await rainCounted(world);
  const newTiles = (await rainTilesAsked(world)).filter((p) => !tiles0.has(p));
  const newFrames = new Set(newTiles.map((p) => p.split('/512/')[0])).size;
  const asked = rain1.times.length - rain0.times.length;
  // The least time the limit allows for them: one more window for every 100 beyond the first 100.
  const floorMs = Math.max(0, Math.ceil(asked / 100) - 1) * 60000;
  for (const t of span) {
    await page.evaluate(`${PAGE}.bar.set(${t})`);
    await settled(page, new Date(t).toISOString().slice(11, 16));
  }
  const heap1 = await heap(page);
  const held = await page.evaluate(() => VT.frames.bytes());
  const frames = await page.evaluate(() => ({ rain: VT.frames.size('rain'), nexrad: VT.frames.size('nexrad') }));

  const step = [];
  const before = pageAsked.all.length;
  for (let i = 0; i < STEPS; i++) {
    const t = span[span.length - 2 - (i % (span.length - 1))];
    const label = new Date(t).toISOString().slice(11, 16);
    step.push(await page.evaluate(`(async () => {
      const { bar } = ${PAGE};
      const t0 = performance.now();
      bar.set(${t});
      await new Promise((ok) => { const f = () => (${JSON.stringify(FOLLOW)}.every((id) => {
        const el = document.querySelector('[data-st="' + id + '"]');
        return /\\bok\\b/.test(el.className) && el.textContent.includes(${JSON.stringify(label)});
      }) ? ok() : setTimeout(f, 5)); f(); });
      return performance.now() - t0;
    })()`));
  }
  // The address follows each step; the browser asks for the page icon again then.
  const stepRequests = pageAsked.all.slice(before).filter((u) => !u.endsWith('/icon.svg'));

  // Play through the loaded two hours: requests made while it steps.
  await page.evaluate(`${PAGE}.bar.play()`);
  await page.waitForFunction(`${JSON.stringify(span)}.every((t) => ${PAGE}.bar.ready(t))`, null, { timeout: 600000 });
  const playFrom = pageAsked.all.length;
  const seen = new Set();
  for (const end = Date.now() + 8000; Date.now() < end;) {
    seen.add(await page.evaluate(`${PAGE}.engine.at`));
    await new Promise((r) => setTimeout(r, 100));
  }
  await page.evaluate(`${PAGE}.bar.pause()`);
  const playRequests = pageAsked.all.slice(playFrom);
  await page.context().close();

  const r = { refresh: median(refresh), step: median(step) };
  console.log(`${file.padEnd(11)} refresh ${r.refresh.toFixed(1)} ms, clock step ${r.step.toFixed(1)} ms, ratio ${(r.step / r.refresh).toFixed(3)} (goal ≤ 1)`);
  console.log(`${''.padEnd(11)} requests during ${STEPS} steps in the loaded two hours: ${stepRequests.length} (besides the page icon); during play (${seen.size} instants in 8 s): ${playRequests.length}${playRequests.length ? ' ' + playRequests.slice(0, 3).join(' ') : ''}`);
  console.log(`${''.padEnd(11)} two hours of radar frames held: RainViewer ${frames.rain} mosaics ${((held.rain || 0) / MiB).toFixed(1)} MiB, ` +
    `US radar ${frames.nexrad} pictures ${((held.nexrad || 0) / MiB).toFixed(1)} MiB (pixel bytes); script heap ${(heap0 / MiB).toFixed(1)} → ${(heap1 / MiB).toFixed(1)} MiB`);
  const busiest = busiestWindow(rain1.times);
  console.log(`${''.padEnd(11)} RainViewer while play loaded the two hours: ${asked} requests for ${newFrames} new frames ` +
    `(${newFrames ? (newTiles.length / newFrames).toFixed(1) : '-'} tiles a frame; a 256-pixel zoom-3 mosaic takes 64, ratio ${newFrames ? (newTiles.length / newFrames / 64).toFixed(3) : '-'}), ` +
    `busiest minute ${busiest} of 100 (ratio ${(busiest / 100).toFixed(2)}, goal ≤ 1), refused ${rain1.refused - rain0.refused}`);
  console.log(`${''.padEnd(11)} play had its newest frame after ${(firstMs / 1000).toFixed(1)} s and all ${span.length} after ${(allMs / 1000).toFixed(1)} s; ` +
    `the limit allows ${(floorMs / 1000).toFixed(0)} s at the least (ratio ${floorMs ? (allMs / floorMs).toFixed(2) : '-'})`);
}

(async () => {
  const world = await startWorld();
  try {
    console.log(`Clock benchmark: layers ${ON.join(', ')}; ${STEPS} refreshes and ${STEPS} steps per page, medians; one step is ${STEP / 60000} min`);
    await bench(world, 'flat.html');
    await bench(world, 'globe.html');
  } finally {
    await world.close();
  }
})().catch((e) => { console.error(e); process.exitCode = 1; });
