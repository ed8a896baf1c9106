// Opening the flat map in the fixture world: GIBS pictures and Esri tiles are answered
// with the small pictures of tests/fixture/web/flat (readable across origins), anything
// else outside is aborted. Stored choices can be set before the page starts.
'use strict';
const { PICTURES, solid } = require('../fixture/web/flat/pictures');

const ESRI_TILE = solid([200, 40, 40, 255]);
const CORS = { 'Access-Control-Allow-Origin': '*' };

// Options:
//   viewport; store: { key: value } written to localStorage before any script runs;
//   holdEsri: true to keep Esri tiles waiting until release() is called;
//   failGibs: true to fail every GIBS picture;
//   failEsri: tile paths ending "row/column" (for example '3/4') that answer 404;
//   before(page): routes of its own, set before the page opens; search: the address's query.
async function openFlat(world, opts = {}) {
  const page = await world.page({ viewport: opts.viewport || { width: 1000, height: 800 }, context: opts.context });
  const asked = [];      // GIBS layer names and 'esri' per tile, in the order asked
  const gibsUrls = [];
  const esriUrls = [];
  let release = () => {};
  const held = new Promise((resolve) => { release = resolve; });

  await page.context().route(/^https:\/\/gibs\.earthdata\.nasa\.gov\//, (route) => {
    const url = new URL(route.request().url());
    asked.push(url.searchParams.get('LAYERS'));
    gibsUrls.push(url.href);
    const pic = PICTURES[url.searchParams.get('LAYERS')];
    if (!pic || opts.failGibs) return route.fulfill({ status: 404, headers: CORS, body: 'no such layer' });
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: pic });
  });
  await page.context().route(/^https:\/\/server\.arcgisonline\.com\//, async (route) => {
    asked.push('esri');
    esriUrls.push(route.request().url());
    if (opts.holdEsri) await held;
    if ((opts.failEsri || []).some((t) => route.request().url().endsWith('/tile/3/' + t))) {
      return route.fulfill({ status: 404, headers: CORS, body: 'no such tile' });
    }
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: ESRI_TILE });
  });

  const store = Object.assign({ 'vt.layers.v1': JSON.stringify({ on: [], op: {} }) }, opts.store || {});
  await page.addInitScript((entries) => {
    // Once per context: later reloads keep what the page stored itself.
    if (sessionStorage.getItem('flat-test-init')) return;
    sessionStorage.setItem('flat-test-init', '1');
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, store);

  if (opts.before) await opts.before(page);
  await page.goto(world.base + 'flat.html' + (opts.search || ''));
  await page.waitForFunction(() => !!(window.VT && VT.flat && VT.flat.page));
  return { page, asked, gibsUrls, esriUrls, release };
}

// State of the page as plain values.
function flatState(page) {
  return page.evaluate(() => {
    const p = VT.flat.page;
    return Object.assign({ V: Object.assign({}, p.map.V), W: p.map.W, H: p.map.H, hasBase: !!p.map.base,
      builds: p.map.builds }, p.state());
  });
}

// Screen position (CSS pixels within the canvas) of a place.
function where(page, lon, lat) {
  return page.evaluate(([lo, la]) => {
    const p = VT.flat.page;
    return VT.flat.fwd(VT.flat.derive(p.map.V, p.map.W, p.map.H), lo, la);
  }, [lon, lat]);
}

// Top-left corner of the canvas in the page, to turn canvas offsets into mouse positions.
async function canvasBox(page) {
  return page.locator('#flat').boundingBox();
}

// Count calls to the engine's moved() from now on.
function spyMoved(page) {
  return page.evaluate(() => {
    const e = VT.flat.page.engine;
    window.__moved = 0;
    window.__movedAt = [];
    if (!e.__spied) {
      const real = e.moved;
      e.moved = function () { window.__moved++; window.__movedAt.push(performance.now()); return real.apply(this, arguments); };
      e.__spied = true;
      document.getElementById('flat').addEventListener('wheel', () => { window.__lastWheel = performance.now(); });
    }
  });
}
const movedCount = (page) => page.evaluate(() => window.__moved);

// Canvas pixel [r, g, b, a] over a place, read at device resolution.
function pixelAt(page, lon, lat) {
  return page.evaluate(([lo, la]) => {
    const p = VT.flat.page, m = p.map;
    const s = VT.flat.fwd(VT.flat.derive(m.V, m.W, m.H), lo, la);
    const cv = document.getElementById('flat');
    return Array.from(cv.getContext('2d').getImageData(Math.round(s[0] * m.dpr), Math.round(s[1] * m.dpr), 1, 1).data);
  }, [lon, lat]);
}

// Canvas pixel at a canvas offset in CSS pixels.
function pixelXY(page, x, y) {
  return page.evaluate(([px, py]) => {
    const m = VT.flat.page.map, cv = document.getElementById('flat');
    return Array.from(cv.getContext('2d').getImageData(Math.round(px * m.dpr), Math.round(py * m.dpr), 1, 1).data);
  }, [x, y]);
}

// Base picture pixel [r, g, b, a] at a place, or null without a base.
function basePixel(page, lon, lat) {
  return page.evaluate(([lo, la]) => {
    const m = VT.flat.page.map;
    if (!m.base) return null;
    const col = Math.min(m.EW - 1, Math.floor((lo + 180) / 360 * m.EW));
    const row = Math.min(m.EH - 1, Math.floor((90 - la) / 180 * m.EH));
    const w = m.base[row * m.EW + col];
    return [w & 255, (w >>> 8) & 255, (w >>> 16) & 255, w >>> 24];
  }, [lon, lat]);
}

// Passes blended so far: a counter the page keeps.
const blends = (page) => page.evaluate(() => VT.flat.page.map.blends);

// Wait until a full pass (at the full step, after the fast one) has been drawn since the
// page had blended `since` passes: the picture the view settles on.
function fullPass(page, since) {
  return page.waitForFunction((n) => {
    const m = VT.flat.page.map;
    return m.blends > n && m.step === VT.flat.steps(m.dpr).full;
  }, since);
}

function close(rgb, want, eps, what) {
  const ok = want.every((v, i) => Math.abs(rgb[i] - v) <= eps);
  if (!ok) throw new Error(`${what}: ${rgb} is not within ${eps} of ${want}`);
}

module.exports = { openFlat, flatState, where, canvasBox, spyMoved, movedCount, pixelAt, pixelXY, basePixel, blends, fullPass,
  close };
