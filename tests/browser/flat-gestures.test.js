'use strict';
// Flat map in Chromium against the host test build: pan, pinch, wheel, double click,
// clicks on markers, picking mode and re-centring.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openFlat, flatState, where, canvasBox, spyMoved, movedCount } = require('./flat-world');

const near = (a, b, eps, what) => assert.ok(Math.abs(a - b) <= eps, `${what}: ${a} vs ${b}`);
const coord = (page) => page.locator('#coord').textContent();

// Wait until the move report of the last wheel turn (moved(), 500 ms after it) has come, when
// a wheel has turned since the spy was set.
function wheelReported(page) {
  return page.waitForFunction(() => !window.__lastWheel || (window.__movedAt || []).some((t) => t >= window.__lastWheel));
}

// Reset zoom and pan, hide the card, and make sure the layer panel is out of the way, once
// an earlier test's last wheel turn has been reported (so it is not counted here).
async function fresh(page) {
  await wheelReported(page);
  await page.evaluate(() => {
    window.__lastWheel = 0;
    document.getElementById('lp').classList.add('closed');
    document.getElementById('home').click();
    if (VT.card) VT.card();
  });
  await spyMoved(page);
}

// A fresh flat map on a touch screen, and a sender of raw touch events at canvas offsets
// given as [id, x, y].
async function touchPage(world) {
  const ctxPage = await world.page({ viewport: { width: 1000, height: 800 }, context: { hasTouch: true } });
  await ctxPage.goto(world.base + 'flat.html');
  await ctxPage.waitForFunction(() => !!(window.VT && VT.flat && VT.flat.page));
  await fresh(ctxPage);
  const b = await canvasBox(ctxPage);
  const cdp = await ctxPage.context().newCDPSession(ctxPage);
  const touch = (type, pts) => cdp.send('Input.dispatchTouchEvent', { type,
    touchPoints: pts.map(([id, x, y]) => ({ id, x: b.x + x, y: b.y + y })) });
  return { ctxPage, touch };
}

// Place under a canvas offset, in degrees, or null.
function placeAt(page, x, y) {
  return page.evaluate(([px, py]) => {
    const p = VT.flat.page;
    return VT.flat.inv(VT.flat.derive(p.map.V, p.map.W, p.map.H), px, py);
  }, [x, y]);
}

describe('flat map gestures', () => {
  let world, page, box;

  before(async () => {
    world = await startWorld();
    ({ page } = await openFlat(world, { store: { 'vt.fbase': 'dark' } }));
    box = await canvasBox(page);
  });
  after(async () => { if (world) await world.close(); });

  it('pans after 3 pixels and reports one move at the end', async () => {
    await fresh(page);
    await page.mouse.move(box.x + 600, box.y + 400);
    await page.mouse.down();
    await page.mouse.move(box.x + 603, box.y + 400);
    let s = await flatState(page);
    assert.deepStrictEqual([s.V.tx, s.V.ty], [0, 0], 'three pixels do not pan yet');
    await page.mouse.move(box.x + 630, box.y + 415, { steps: 3 });
    await page.mouse.move(box.x + 660, box.y + 430, { steps: 3 });
    s = await flatState(page);
    near(s.V.tx, 60, 1e-6, 'tx');
    near(s.V.ty, 30, 1e-6, 'ty');
    assert.strictEqual(await movedCount(page), 0, 'no move reported while dragging');
    await page.mouse.up();
    assert.strictEqual(await movedCount(page), 1);
    assert.strictEqual(await coord(page), 'click the map for coordinates', 'a drag is no click');
  });

  it('counts a drag of 3 pixels or less as a click', async () => {
    await fresh(page);
    await page.mouse.move(box.x + 600, box.y + 300);
    await page.mouse.down();
    await page.mouse.move(box.x + 602, box.y + 301);
    await page.mouse.up();
    const s = await flatState(page);
    assert.deepStrictEqual([s.V.tx, s.V.ty], [0, 0]);
    const p = await placeAt(page, 602, 301);
    assert.strictEqual(await coord(page), `${p[1].toFixed(3)}°, ${p[0].toFixed(3)}°`);
    assert.strictEqual(await movedCount(page), 0);
  });

  it('shows "beyond the rim" for a click outside the disc', async () => {
    await fresh(page);
    await page.mouse.click(box.x + box.width - 8, box.y + box.height - 60);
    assert.strictEqual(await coord(page), 'beyond the rim');
  });

  it('zooms by e^(−0.0015 deltaY) about the pointer, with moved() 500 ms after the last wheel', async () => {
    await fresh(page);
    const before = await placeAt(page, 650, 350);
    await page.mouse.move(box.x + 650, box.y + 350);
    await page.mouse.wheel(0, 100);
    await page.waitForFunction(() => VT.flat.page.map.V.k !== 1);
    let s = await flatState(page);
    near(s.V.k, Math.exp(-0.15), 1e-9, 'k after deltaY 100');
    const after = await placeAt(page, 650, 350);
    near(after[0], before[0], 1e-6, 'lon under the pointer');
    near(after[1], before[1], 1e-6, 'lat under the pointer');
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(() => Math.abs(VT.flat.page.map.V.k - 1) < 1e-9);
    await wheelReported(page);
    // One moved() per quiet spell, 500 ms after the last wheel event.
    const t = await page.evaluate(() => ({ at: window.__movedAt, last: window.__lastWheel }));
    assert.ok(t.at.length >= 1 && t.at.length <= 2, `moved() ${t.at.length} times`);
    const wait = t.at[t.at.length - 1] - t.last;
    assert.ok(wait >= 490, `moved() ${wait} ms after the last wheel`);
    assert.strictEqual(await page.evaluate(() => window.scrollY), 0, 'the page does not scroll');
  });

  it('keeps zoom within 0.6 … 400 however the wheel is turned', async () => {
    await fresh(page);
    await page.mouse.move(box.x + 650, box.y + 350);
    for (let i = 0; i < 12; i++) await page.mouse.wheel(0, 1000);
    await page.waitForFunction(() => VT.flat.page.map.V.k === 0.6);
    for (let i = 0; i < 30; i++) await page.mouse.wheel(0, -1000);
    await page.waitForFunction(() => VT.flat.page.map.V.k === 400);
  });

  it('zooms by 2 on a double click after acting as two clicks', async () => {
    await fresh(page);
    const before = await placeAt(page, 700, 300);
    await page.mouse.dblclick(box.x + 700, box.y + 300);
    // On a busy machine the double click may reach the page a frame later.
    await page.waitForFunction(() => Math.abs(VT.flat.page.map.V.k - 2) < 1e-9, null, { timeout: 5000 }).catch(() => {});
    const s = await flatState(page);
    near(s.V.k, 2, 1e-12, 'k');
    const p = await where(page, before[0], before[1]);
    assert.ok(Math.hypot(p[0] - 700, p[1] - 300) < 1e-6, `the place moved to ${p}`);
    assert.strictEqual(await coord(page), `${before[1].toFixed(3)}°, ${before[0].toFixed(3)}°`);
    assert.strictEqual(await movedCount(page), 1, 'moved() at once');
  });

  it('pinches with two pointers, then pans from the remaining finger, and no click follows', async () => {
    const { ctxPage, touch } = await touchPage(world);
    await touch('touchStart', [[0, 550, 350], [1, 650, 350]]);
    await touch('touchMove', [[0, 500, 350], [1, 700, 350]]);
    // Moves are delivered with the next frame.
    await ctxPage.waitForFunction(() => Math.abs(VT.flat.page.map.V.k - 2) < 1e-9, null, { timeout: 5000 });
    let s = await flatState(ctxPage);
    near(s.V.k, 2, 1e-9, 'distance doubled: k doubled');
    // About the middle of the view: the centre of a North Pole map stays in the middle.
    near(s.V.tx, 0, 1e-9, 'tx'); near(s.V.ty, 0, 1e-9, 'ty');
    await touch('touchEnd', [[0, 500, 350]]);
    await touch('touchMove', [[1, 720, 370]]);
    await ctxPage.waitForFunction(() => VT.flat.page.map.V.tx !== 0, null, { timeout: 5000 });
    s = await flatState(ctxPage);
    near(s.V.tx, 20, 1e-9, 'pan from where the finger is, x');
    near(s.V.ty, 20, 1e-9, 'pan from where the finger is, y');
    near(s.V.k, 2, 1e-9, 'zoom kept');
    await touch('touchEnd', [[1, 720, 370]]);
    assert.strictEqual(await coord(ctxPage), 'click the map for coordinates', 'lifting the last finger is no click');
    assert.strictEqual(await movedCount(ctxPage), 1);
    assert.deepStrictEqual(ctxPage.errors, []);
    await ctxPage.context().close();
  });

  it('ends a cancelled touch like a lifted one: a click when it never moved, else one move', async () => {
    const { ctxPage, touch } = await touchPage(world);
    const p = await placeAt(ctxPage, 600, 300);
    await touch('touchStart', [[0, 600, 300]]);
    await touch('touchCancel', []);
    await ctxPage.waitForFunction(() => document.getElementById('coord').textContent !== 'click the map for coordinates',
      null, { timeout: 5000 });
    assert.strictEqual(await coord(ctxPage), `${p[1].toFixed(3)}°, ${p[0].toFixed(3)}°`);
    assert.strictEqual(await movedCount(ctxPage), 0);

    await touch('touchStart', [[1, 600, 300]]);
    await touch('touchMove', [[1, 640, 320]]);
    await ctxPage.waitForFunction(() => VT.flat.page.map.V.tx === 40, null, { timeout: 5000 });
    await touch('touchCancel', []);
    await ctxPage.waitForFunction(() => window.__moved === 1, null, { timeout: 5000 });
    assert.strictEqual(await coord(ctxPage), `${p[1].toFixed(3)}°, ${p[0].toFixed(3)}°`, 'a moved gesture is no click');
    assert.deepStrictEqual(ctxPage.errors, []);
    await ctxPage.context().close();
  });

  it('opens the card for a click 8 pixels from a small marker and not 9', async () => {
    await fresh(page);
    // A marker exactly under canvas offset (700, 300).
    const [lon, lat] = await placeAt(page, 700, 300);
    await page.evaluate(([lo, la]) => VT.view.points('test', [{ lat: la, lng: lo, name: 'Test mast', color: '#f0f' }]), [lon, lat]);
    const m = await page.evaluate(() => VT.flat.page.drawn().map((d) => d.slice(0, 3)));
    assert.strictEqual(m.length, 1);
    near(m[0][2], 1.6, 1e-12, 'radius');
    await page.mouse.click(box.x + 708, box.y + 300);
    assert.ok(await page.locator('#card').isVisible(), 'card open at 8 px');
    assert.match(await page.locator('#card').textContent(), /Test mast/);
    await page.mouse.click(box.x + 700, box.y + 309);
    assert.ok(!(await page.locator('#card').isVisible()), 'card hidden at 9 px');
    assert.notStrictEqual(await coord(page), 'click the map for coordinates');
    // The hover cursor follows the same idea with 8 px.
    await page.mouse.move(box.x + 707, box.y + 300);
    assert.strictEqual(await page.evaluate(() => document.getElementById('flat').style.cursor), 'pointer');
    await page.mouse.move(box.x + 700, box.y + 320);
    assert.strictEqual(await page.evaluate(() => document.getElementById('flat').style.cursor), 'grab');
    await page.evaluate(() => VT.view.clear('test'));
    assert.strictEqual(await page.evaluate(() => VT.flat.page.drawn().length), 0);
  });

  it('re-centres on a picked place, and a pick beyond the rim only ends picking', async () => {
    await fresh(page);
    await page.locator('#rot').fill('30');
    await page.locator('#rot').dispatchEvent('input');
    assert.strictEqual((await flatState(page)).V.rot, 30);

    await page.selectOption('#center', 'pick');
    assert.strictEqual(await page.locator('#center').inputValue(), '', 'the select shows "Centre on…" again');
    assert.strictEqual(await page.evaluate(() => document.getElementById('flat').style.cursor), 'crosshair');
    await page.mouse.click(box.x + box.width - 8, box.y + box.height - 60);
    let s = await flatState(page);
    assert.strictEqual(s.picking, false);
    assert.deepStrictEqual([s.V.lat0, s.V.lon0], [90, 0], 'a click beyond the rim leaves the centre');
    assert.strictEqual(await movedCount(page), 0);

    await page.mouse.dblclick(box.x + 650, box.y + 250); // zoom first, so the reset shows
    assert.strictEqual((await flatState(page)).V.k, 2);
    const coordBefore = await coord(page);
    await page.selectOption('#center', 'pick');
    const target = await placeAt(page, 600, 250);
    await page.mouse.click(box.x + 600, box.y + 250);
    s = await flatState(page);
    near(s.V.lat0, target[1], 1e-9, 'lat0');
    near(s.V.lon0, target[0], 1e-9, 'lon0');
    assert.deepStrictEqual([s.V.k, s.V.tx, s.V.ty, s.V.rot], [1, 0, 0, 30], 'k = 1, no pan, turn kept');
    assert.strictEqual(s.picking, false);
    assert.notStrictEqual(await page.evaluate(() => document.getElementById('flat').style.cursor), 'crosshair');
    assert.strictEqual(await coord(page), coordBefore, 'the coordinates text is untouched by a pick');
    assert.deepStrictEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vt.fview'))),
      { lat0: s.V.lat0, lon0: s.V.lon0, rot: 30 });
  });

  it('centres on the North Pole with turn 0, and "whole world" keeps centre and turn', async () => {
    await fresh(page);
    await page.locator('#rot').fill('-45');
    await page.locator('#rot').dispatchEvent('input');
    await page.selectOption('#center', 'eq');
    let s = await flatState(page);
    assert.deepStrictEqual([s.V.lat0, s.V.lon0, s.V.rot], [0, 0, 0]);
    await page.locator('#rot').fill('20');
    await page.locator('#rot').dispatchEvent('input');
    await page.mouse.dblclick(box.x + 650, box.y + 250);
    await spyMoved(page);
    await page.click('#home');
    s = await flatState(page);
    assert.deepStrictEqual([s.V.lat0, s.V.lon0, s.V.rot, s.V.k, s.V.tx, s.V.ty], [0, 0, 20, 1, 0, 0]);
    assert.strictEqual(await movedCount(page), 1);
    await page.selectOption('#center', 'n');
    s = await flatState(page);
    assert.deepStrictEqual([s.V.lat0, s.V.lon0, s.V.rot], [90, 0, 0]);
    assert.strictEqual(await page.locator('#rot').inputValue(), '0');
    assert.strictEqual(await movedCount(page), 2);
    assert.deepStrictEqual(page.errors, []);
  });
});
