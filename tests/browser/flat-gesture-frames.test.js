'use strict';
// Flat map gestures in Chromium against the host test build: a drag, a wheel turn and a
// double click move the last picture without building a table; once the gesture rests a
// fast and then a full pass draw, and the picture is the one a pass from rest draws.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openFlat, canvasBox, where } = require('./flat-world');

// From now on, log every pass (its step) and, for every pointer move, wheel turn and double
// click, the tables built and passes drawn while the page handled it.
function watch(page) {
  return page.evaluate(() => {
    const m = VT.flat.page.map, cv = document.getElementById('flat');
    window.__log = [];
    if (window.__watching) return;
    window.__watching = true;
    let n = m.blends;
    Object.defineProperty(m, 'blends', { get: () => n,
      set: (v) => { n = v; window.__log.push({ pass: m.step, at: performance.now() }); } });
    for (const type of ['pointermove', 'wheel', 'dblclick']) {
      let pre = null;
      window.addEventListener(type, () => { pre = [m.builds, m.blends]; }, true);
      cv.addEventListener(type, () => {
        if (pre) window.__log.push({ event: type, builds: m.builds - pre[0], passes: m.blends - pre[1], at: performance.now() });
      });
    }
  });
}
const log = (page) => page.evaluate(() => window.__log);

// Every canvas pixel, as one string.
function canvasPixels(page) {
  return page.evaluate(() => {
    const cv = document.getElementById('flat');
    return Array.from(cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data).join(',');
  });
}

// Wait for the full pass that follows the gesture, then check the passes after its last
// event: a fast pass (no sooner than the gesture's rest) and then the full pass.
async function restsThenPasses(page, what) {
  await page.waitForFunction(() => {
    const l = window.__log, last = l.map((e) => !!e.event).lastIndexOf(true);
    return l.slice(last + 1).some((e) => e.pass === 1);
  }, null, { timeout: 30000 });
  const l = await log(page);
  const events = l.filter((e) => e.event);
  assert.ok(events.length > 0, `${what}: events seen`);
  for (const e of events) assert.deepStrictEqual([e.builds, e.passes], [0, 0], `${what}: a ${e.event} built a table`);
  const last = events[events.length - 1];
  const after = l.slice(l.indexOf(last) + 1).map((e) => e.pass);
  assert.deepStrictEqual(after.slice(0, 2), [2, 1], `${what}: fast then full pass, got ${after}`);
  const fast = l.find((e) => e.pass === 2 && e.at > last.at);
  assert.ok(fast.at - last.at >= 95, `${what}: fast pass ${fast.at - last.at} ms after the gesture`);
  // The picture is the one a pass from rest draws at the same view, with a new table.
  const shown = await canvasPixels(page);
  await page.evaluate(() => { VT.flat.page.map.lutKey = ''; VT.flat.page.render(true); });
  assert.ok((await canvasPixels(page)) === shown, `${what}: the picture differs from a pass from rest`);
}

describe('flat map gesture frames', () => {
  let world, page, box;

  before(async () => {
    world = await startWorld();
    ({ page } = await openFlat(world, { store: { 'vt.fbase': 'marble' } }));
    await page.waitForFunction(() => !!VT.flat.page.map.base, null, { timeout: 30000 });
    await page.evaluate(() => document.getElementById('lp').classList.add('closed'));
    box = await canvasBox(page);
  });
  after(async () => { if (world) await world.close(); });

  it('drags without building a table, then draws a fast and a full pass once it rests', async () => {
    await watch(page);
    await page.mouse.move(box.x + 500, box.y + 400);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(box.x + 500 + 9 * i, box.y + 400 + 4 * i);
    await page.mouse.up();
    await restsThenPasses(page, 'drag');
  });

  it('zooms by wheel and double click without building a table, then passes as after a drag', async () => {
    await page.mouse.move(box.x + 620, box.y + 330);
    await watch(page);
    for (let i = 0; i < 4; i++) await page.mouse.wheel(0, -60);
    await restsThenPasses(page, 'wheel');
    await watch(page);
    await page.mouse.dblclick(box.x + 450, box.y + 360);
    await restsThenPasses(page, 'double click');
    assert.deepStrictEqual(page.errors, []);
  });

  it('draws a gesture frame from the picture through the transform, with the lines at the new view', async () => {
    await page.evaluate(() => document.getElementById('home').click());
    await page.waitForFunction(() => VT.flat.page.map.step === 1, null, { timeout: 30000 });
    // The fixture base's pale 0° meridian band, 40° from the pole, and a blue place beside it.
    const band = await where(page, 2.5, 50);
    // Move the pointer in the page and read the canvas before anything else can run.
    const frame = await page.evaluate(([bx, by]) => {
      const cv = document.getElementById('flat'), m = VT.flat.page.map, b = cv.getBoundingClientRect();
      const ev = (type, x, y) => cv.dispatchEvent(new PointerEvent(type, { pointerId: 9, pointerType: 'mouse',
        isPrimary: true, buttons: 1, bubbles: true, clientX: b.left + x, clientY: b.top + y }));
      const px = (x, y) => Array.from(cv.getContext('2d').getImageData(Math.round(x * m.dpr), Math.round(y * m.dpr), 1, 1).data);
      const builds = m.builds, passes = m.blends;
      ev('pointerdown', 300, 300);
      ev('pointermove', 360, 330);
      const F = VT.flat.derive(m.V, m.W, m.H);
      const out = { moved: px(bx + 60, by + 30), left: px(bx, by), builds: m.builds - builds, passes: m.blends - passes,
        tx: m.V.tx, ty: m.V.ty, rim: Math.max(...[-2, -1, 0].map((d) => px(F.cx + Math.PI * F.S + d, F.cy)[1])), outside: px(F.cx + Math.PI * F.S + 8, F.cy) };
      ev('pointerup', 360, 330);
      return out;
    }, band);
    assert.deepStrictEqual([frame.builds, frame.passes, frame.tx, frame.ty], [0, 0, 60, 30]);
    assert.ok(frame.moved.slice(0, 3).every((v) => v > 180), `the band moved with the drag: ${frame.moved}`);
    assert.ok(frame.left[2] > frame.left[0] + 60, `blue where the band was: ${frame.left}`);
    // The rim is drawn around the moved centre; just outside it the corners' colour.
    assert.ok(frame.rim > 130, `the rim's green at the new view: ${frame.rim}`);
    assert.deepStrictEqual(frame.outside, [2, 6, 12, 255]);
    assert.deepStrictEqual(page.errors, []);
  });
});
