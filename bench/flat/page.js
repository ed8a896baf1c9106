// The flat map page under the hand, in headless Chromium against the host test build and
// the fixture world: 1600 × 900, the Blue Marble base and three raster layers on (4096 ×
// 2048 each). Times one drag frame, one fast pass and one full pass on the page itself, then
// drives a scripted two-second drag and a two-second wheel zoom and reports the frames
// seen by requestAnimationFrame (the longest, and how many took over 50 ms) and the page's
// long tasks.
'use strict';
const { startWorld } = require('../../tests/browser/harness');
const { openFlat } = require('../../tests/browser/flat-world');

const LAYERS = ['goese', 'hima', 'sst'];

async function openBusyMap(world) {
  const { page } = await openFlat(world, {
    viewport: { width: 1600, height: 900 },
    store: { 'vt.fbase': 'marble', 'vt.fview': JSON.stringify({ lat0: 52, lon0: 13, rot: 17 }),
      'vt.layers.v1': JSON.stringify({ on: LAYERS, op: {} }) },
  });
  await page.waitForFunction((ids) => !!VT.flat.page.map.base && ids.every((id) => {
    const el = document.querySelector(`[data-st="${id}"]`);
    return el && /^updated /.test(el.textContent);
  }), LAYERS, { timeout: 120000 });
  await page.evaluate(() => {
    const lp = document.getElementById('lp');
    lp.style.transition = 'none';
    lp.classList.add('closed');
  });
  await page.waitForTimeout(1000);
  return page;
}

// Medians of the page's own passes, each flushed to the canvas by reading one pixel back:
// a full pass and a fast pass at a view not seen before (so with a new table), and a drag
// frame (the mean of ten pointer moves of a running drag, dispatched in the page).
function passTimes(page, runs) {
  return page.evaluate(async (n) => {
    const p = VT.flat.page, m = p.map, cv = document.getElementById('flat');
    const flush = () => cv.getContext('2d').getImageData(0, 0, 1, 1);
    const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
    const rest = () => new Promise((r) => setTimeout(r, 600));
    const timed = (fn) => { const t = performance.now(); fn(); flush(); return performance.now() - t; };
    const full = [], fast = [], drag = [];
    const b = cv.getBoundingClientRect();
    const ev = (type, x, y) => new PointerEvent(type, { pointerId: 7, pointerType: 'mouse', isPrimary: true,
      clientX: b.left + x, clientY: b.top + y, buttons: type === 'pointerup' ? 0 : 1, bubbles: true });
    for (let i = 0; i < n + 1; i++) {
      const keep = i > 0;
      m.V.tx += 1;
      const a = timed(() => p.render(true));
      m.V.tx += 1;
      const c = timed(() => p.render(false));
      await rest();
      cv.dispatchEvent(ev('pointerdown', 800, 450));
      cv.dispatchEvent(ev('pointermove', 820, 450));
      const d = timed(() => { for (let j = 1; j <= 10; j++) cv.dispatchEvent(ev('pointermove', 820 + j, 450 + j)); }) / 10;
      cv.dispatchEvent(ev('pointerup', 830, 460));
      await rest();
      if (keep) { full.push(a); fast.push(c); drag.push(d); }
    }
    document.getElementById('home').click();
    await rest();
    return { full: median(full), fast: median(fast), drag: median(drag) };
  }, runs);
}

// Start recording animation frames and long tasks (main-thread tasks over 50 ms) in the
// page; stop() answers the frames' durations and the tasks' durations in ms.
function startFrames(page) {
  return page.evaluate(() => {
    window.__frames = [];
    window.__tasks = [];
    window.__framesOn = true;
    window.__taskWatch = new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__tasks.push(e.duration); });
    window.__taskWatch.observe({ type: 'longtask' });
    let last = performance.now();
    const step = (t) => {
      window.__frames.push(t - last);
      last = t;
      if (window.__framesOn) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}
function stopFrames(page) {
  return page.evaluate(() => {
    window.__framesOn = false;
    window.__taskWatch.disconnect();
    return { frames: window.__frames, tasks: window.__tasks };
  });
}

function frameSummary({ frames, tasks }) {
  return { frames: frames.length, longest: Math.max(...frames), over50: frames.filter((f) => f > 50).length,
    tasks: tasks.length, longestTask: tasks.length ? Math.max(...tasks) : 0 };
}

// Drag from the middle of the view along a loop of 240 × 160 pixels for two seconds,
// sending a move whenever the page has taken the last one.
async function scriptedDrag(page) {
  const box = await page.locator('#flat').boundingBox();
  const x0 = box.x + 800, y0 = box.y + 450;
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await startFrames(page);
  const t0 = Date.now();
  let moves = 0;
  for (let t = 0; t < 2000; t = Date.now() - t0) {
    const a = t / 2000 * 2 * Math.PI;
    await page.mouse.move(x0 + 120 * Math.sin(a), y0 + 80 * (1 - Math.cos(a)));
    moves++;
    await new Promise((r) => setTimeout(r, 8));
  }
  await page.mouse.up();
  const out = frameSummary(await stopFrames(page));
  out.moves = moves;
  return out;
}

// Wheel zoom about a point off centre for two seconds: in for the first, out for the second.
async function scriptedWheel(page) {
  const box = await page.locator('#flat').boundingBox();
  await page.mouse.move(box.x + 900, box.y + 380);
  await startFrames(page);
  const t0 = Date.now();
  let turns = 0;
  for (let t = 0; t < 2000; t = Date.now() - t0) {
    await page.mouse.wheel(0, t < 1000 ? -25 : 25);
    turns++;
    await new Promise((r) => setTimeout(r, 8));
  }
  const out = frameSummary(await stopFrames(page));
  out.moves = turns;
  return out;
}

async function measurePage(runs) {
  const world = await startWorld();
  try {
    const page = await openBusyMap(world);
    const passes = await passTimes(page, runs);
    const drag = await scriptedDrag(page);
    await page.waitForTimeout(1000);
    await page.evaluate(() => document.getElementById('home').click());
    await page.waitForTimeout(1000);
    const wheel = await scriptedWheel(page);
    await page.waitForTimeout(1000);
    const errors = page.errors.map(String);
    return { passes, drag, wheel, errors, runs };
  } finally {
    await world.close();
  }
}

function reportPage(r) {
  const f = (v) => v.toFixed(1).padStart(7);
  const goal = (ok) => (ok ? 'goal met' : 'GOAL MISSED');
  const p = r.passes;
  console.log(`flat.html in chromium: medians of ${r.runs} runs, 1600 × 900, Blue Marble base + ${LAYERS.join(', ')}`);
  console.log(`  full pass ${f(p.full)} ms, fast pass ${f(p.fast)} ms, drag frame ${f(p.drag)} ms`);
  console.log(`  drag frame / full pass  ${(p.drag / p.full).toFixed(3)}   (≤ 0.1: ${goal(p.drag / p.full <= 0.1)})`);
  console.log(`  fast / full pass        ${(p.fast / p.full).toFixed(3)}   (with the drawing of lines; the goal is on the passes alone, above)`);
  for (const [name, s] of [['two-second drag', r.drag], ['two-second wheel', r.wheel]]) {
    console.log(`  ${name.padEnd(17)} ${String(s.moves).padStart(4)} events, ${String(s.frames).padStart(4)} frames, longest ${f(s.longest)} ms, ` +
      `${s.over50} over 50 ms   (none: ${goal(s.over50 === 0)}); ${s.tasks} long tasks` +
      (s.tasks ? `, longest ${s.longestTask.toFixed(0)} ms` : ''));
  }
  if (r.errors.length) console.log(`  page errors: ${r.errors.join('; ')}`);
}

module.exports = { measurePage, reportPage };
