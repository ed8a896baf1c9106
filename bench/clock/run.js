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
// Then play through the loaded two hours for 20 s at 1600 × 900 with the world radar and
// the GOES-East picture on (the US radar and the day and night halves off): steps a second
// against play's two, and the longest gap between two frames drawn against that of the same
// page at rest, with when the gaps over 250 ms came; on the globe one step (all its
// layers to the next instant, and the frame drawn) side by side with one plain render of
// the same scene, the textures sent and mipmaps made while play revisits loaded instants,
// the renderer's geometries and textures, and the textures kept against their budget.
// Goals: a step costs at most one refresh (ratio at most 1); the busiest minute at most
// the limit (ratio at most 1) with nothing refused; play at two steps a second or better
// with no gap between frames over 250 ms on the flat map; on the globe a step at most
// 1.25 plain renders, with no texture sent, no mipmap made and no geometry made again.
// The pages' clock starts at the pinned instant and runs on (the globe draws nothing on a
// clock that stands).
// Run by hand: unshare --net bash -c 'ip link set lo up && node bench/clock/run.js [steps]'
'use strict';
const { startWorld } = require('../../tests/browser/harness');
const { open, glCounts, rainCounted, rainTilesAsked, busiestWindow, STEP } = require('../../tests/browser/clock-world');
const { png } = require('../../tests/fixture/web/flat/pictures');

const STEPS = Number(process.argv[2]) || 9;
const ON = ['rain', 'nexrad', 'term', 'goese', 'quakeday', 'bigradar'];
const FOLLOW = ['rain', 'nexrad', 'term', 'goese', 'quakeday'];
const PLAY_MS = 20000;
const PLAY_OFF = ['nexrad', 'term'];
const VIEWPORT = { width: 1600, height: 900 };
const MiB = 1024 * 1024;
const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
// A US radar composite of the desktop size, so that the pictures held weigh what real ones do.
const IEM = png(2400, 1084, (x, y) => ((x >> 5) + (y >> 5)) % 7 ? [0, 0, 0, 0] : [40, 200, 90, 220]);
// A GOES-East picture of the whole Earth at the pages' 4096 × 2048: a disc of cloud-like
// detail over the Americas, clear elsewhere.
const GOES = png(4096, 2048, (x, y) => {
  const dx = (x - 1400) / 880, dy = (y - 1024) / 880;
  if (dx * dx + dy * dy > 1) return [0, 0, 0, 0];
  const v = (Math.sin(x / 9) * Math.cos(y / 7) + Math.sin((x + 2 * y) / 31) + ((x * 7919 + y * 104729) % 97) / 97) * 60 + 110;
  return [Math.max(0, Math.min(255, v)), Math.max(0, Math.min(255, v + 10)), Math.max(0, Math.min(255, v + 25)), 255];
});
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
  const { page, asked: pageAsked } = await open(world, file, { store: { 'vt.layers.v1': JSON.stringify({ on: ON, op: {} }) },
    iemPicture: IEM, gibsPictures: { 'GOES-East_ABI_GeoColor': GOES }, flowing: true, viewport: VIEWPORT });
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
  const frames = await page.evaluate(() => ({ rain: VT.frames.size('rain'), nexrad: VT.frames.size('nexrad'),
    goes: VT.frames.size('gibs:GOES-East_ABI_GeoColor'), sun: VT.frames.size('sun') }));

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

  const globe = file === 'globe.html' ? await globeStep(page, span) : null;

  // Play through the loaded two hours with the world radar and the GOES-East picture on:
  // requests made while it steps, its pace and the gaps between frames, against the same
  // page at rest.
  await page.evaluate(`(() => { const { engine } = ${PAGE}; ${JSON.stringify(PLAY_OFF)}.forEach((id) => engine.toggle(id, false)); })()`);
  const rest = await watch(page, 5000, false);
  await page.evaluate(`${PAGE}.bar.play()`);
  await page.waitForFunction(`${JSON.stringify(span)}.every((t) => ${PAGE}.bar.ready(t))`, null, { timeout: 600000 });
  const playFrom = pageAsked.all.length;
  const gl0 = await glCounts(page);
  const play = await watch(page, PLAY_MS, true);
  const gl1 = await glCounts(page);
  await page.evaluate(`${PAGE}.bar.pause()`);
  const playRequests = pageAsked.all.slice(playFrom);
  await page.context().close();

  const r = { refresh: median(refresh), step: median(step) };
  console.log(`${file.padEnd(11)} refresh ${r.refresh.toFixed(1)} ms, clock step ${r.step.toFixed(1)} ms, ratio ${(r.step / r.refresh).toFixed(3)} (goal ≤ 1)`);
  console.log(`${''.padEnd(11)} requests during ${STEPS} steps in the loaded two hours: ${stepRequests.length} (besides the page icon); during play (${play.steps} steps in ${PLAY_MS / 1000} s): ${playRequests.length}${playRequests.length ? ' ' + playRequests.slice(0, 3).join(' ') : ''}`);
  const perS = play.steps / (play.ms / 1000);
  console.log(`${''.padEnd(11)} play with ${ON.filter((id) => !PLAY_OFF.includes(id)).join(', ')}: ${perS.toFixed(2)} steps a second (ratio to play's 2: ${(perS / 2).toFixed(2)}, goal ≥ 1); ` +
    `longest gap between frames ${play.maxGap.toFixed(0)} ms against ${rest.maxGap.toFixed(0)} ms at rest (ratio ${(play.maxGap / rest.maxGap).toFixed(2)}; ` +
    `goal ≤ 250 ms: ${play.over} gaps over it in ${play.frames} frames${play.over ? ': ' + play.overAt.join(', ') : ''}), long tasks ${(play.longMs / 1000).toFixed(1)} s of ${PLAY_MS / 1000} s`);
  if (gl1) {
    console.log(`${''.padEnd(11)} while play revisited loaded instants: ${gl1.uploads - gl0.uploads} calls sending texture data, ${gl1.mipmaps - gl0.mipmaps} making mipmaps (goal 0); ` +
      `renderer geometries ${gl0.geometries} → ${gl1.geometries}, textures ${gl0.textures} → ${gl1.textures}`);
  }
  if (globe) {
    console.log(`${''.padEnd(11)} step ${globe.step.toFixed(1)} ms against a plain render ${globe.plain.toFixed(1)} ms side by side, ratio ${(globe.step / globe.plain).toFixed(3)} (goal ≤ 1.25); ` +
      `kept textures ${globe.kept} holding ${(globe.bytes / MiB).toFixed(0)} MiB of their budget ${(globe.budget / MiB).toFixed(0)} MiB (ratio ${(globe.bytes / globe.budget).toFixed(2)})`);
  }
  console.log(`${''.padEnd(11)} two hours of frames held: RainViewer ${frames.rain} mosaics ${((held.rain || 0) / MiB).toFixed(1)} MiB, ` +
    `US radar ${frames.nexrad} pictures ${((held.nexrad || 0) / MiB).toFixed(1)} MiB, GOES-East ${frames.goes} pictures ${((held['gibs:GOES-East_ABI_GeoColor'] || 0) / MiB).toFixed(1)} MiB, ` +
    `day and night ${frames.sun} pictures ${((held.sun || 0) / MiB).toFixed(1)} MiB (pixel bytes); script heap ${(heap0 / MiB).toFixed(1)} → ${(heap1 / MiB).toFixed(1)} MiB`);
  const busiest = busiestWindow(rain1.times);
  console.log(`${''.padEnd(11)} RainViewer while play loaded the two hours: ${asked} requests for ${newFrames} new frames ` +
    `(${newFrames ? (newTiles.length / newFrames).toFixed(1) : '-'} tiles a frame; a 256-pixel zoom-3 mosaic takes 64, ratio ${newFrames ? (newTiles.length / newFrames / 64).toFixed(3) : '-'}), ` +
    `busiest minute ${busiest} of 100 (ratio ${(busiest / 100).toFixed(2)}, goal ≤ 1), refused ${rain1.refused - rain0.refused}`);
  console.log(`${''.padEnd(11)} play had its newest frame after ${(firstMs / 1000).toFixed(1)} s and all ${span.length} after ${(allMs / 1000).toFixed(1)} s; ` +
    `the limit allows ${(floorMs / 1000).toFixed(0)} s at the least (ratio ${floorMs ? (allMs / floorMs).toFixed(2) : '-'})`);
}

// Over ms: frames drawn, the longest gap between two, gaps over 250 ms, the time in long
// tasks and (during play) the steps the engine took.
function watch(page, ms, playing) {
  return page.evaluate(([span, P]) => new Promise((resolve) => {
    const engine = ((VT.flat && VT.flat.page) || VT.globe).engine;
    const out = { frames: 0, maxGap: 0, over: 0, overAt: [], longMs: 0, steps: 0, ms: span };
    const t0 = performance.now();
    let last = null, done = false;
    const obs = new PerformanceObserver((list) => { for (const e of list.getEntries()) out.longMs += e.duration; });
    obs.observe({ type: 'longtask' });
    if (P) engine.on('travel', () => { if (!done) out.steps++; });
    const frame = (t) => {
      if (last !== null) {
        const gap = t - last;
        out.maxGap = Math.max(out.maxGap, gap);
        if (gap > 250) { out.over++; out.overAt.push(`${Math.round(gap)} ms at ${((last - t0) / 1000).toFixed(1)} s`); }
      }
      last = t;
      out.frames++;
      if (!done) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    setTimeout(() => { done = true; obs.disconnect(); resolve(out); }, span);
  }), [ms, playing]);
}

// On the globe, side by side: one plain render of the scene, and one step of the clock to
// an instant already loaded (every layer that follows it shows that instant, and the frame
// is drawn), each until the GPU has finished; the globe's own drawing loop waits meanwhile.
// Medians; with the textures kept and their budget.
function globeStep(page, span) {
  return page.evaluate(async ([instants, follow, n]) => {
    const G = VT.globe.globe, ren = G.renderer(), gl = ren.getContext(), bar = VT.globe.bar;
    const draw = () => { ren.render(G.scene(), G.camera()); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)); };
    const turn = () => new Promise((r) => setTimeout(r, 0));
    const shows = (label) => follow.every((id) => {
      const el = document.querySelector(`[data-st="${id}"]`);
      return /\bok\b/.test(el.className) && el.textContent.includes(label);
    });
    const plain = [], step = [];
    G.pauseAnimation();
    try {
      for (let i = 0; i < n; i++) {
        let t0 = performance.now();
        await turn();
        draw();
        plain.push(performance.now() - t0);
        const t = instants[i % instants.length], label = new Date(t).toISOString().slice(11, 16);
        t0 = performance.now();
        bar.set(t);
        await turn();
        while (!shows(label)) await turn();
        draw();
        step.push(performance.now() - t0);
      }
    } finally { G.resumeAnimation(); }
    const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
    const T = VT.globe.textures;
    return { plain: median(plain), step: median(step), kept: T.size(), bytes: T.bytes(), budget: T.budget };
  }, [span, FOLLOW, Math.max(STEPS, span.length)]);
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
