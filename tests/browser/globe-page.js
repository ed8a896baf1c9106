// The globe page for browser tests: opened in a fresh page of the fixture world with Esri,
// GIBS, Nominatim and (optionally) CelesTrak answered from hand-made fixtures, plus the
// helpers the globe's tests share: status lines, waits, the point of view, GL buffer counts
// and pixels of a screenshot.
'use strict';
const assert = require('node:assert');
const { PICTURES, solid } = require('../fixture/web/flat/pictures');

const CORS = { 'Access-Control-Allow-Origin': '*' };
const TILE = solid([40, 70, 120, 255]);
const NONE = { 'vt.layers.v1': JSON.stringify({ on: [], op: {} }) };

// Count the page's live WebGL buffers (created and not yet deleted), as window.glBuffers().
function countGlBuffers() {
  const live = new Set();
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    const create = C.prototype.createBuffer, remove = C.prototype.deleteBuffer;
    C.prototype.createBuffer = function () { const b = create.call(this); if (b) live.add(b); return b; };
    C.prototype.deleteBuffer = function (b) { live.delete(b); return remove.call(this, b); };
  }
  window.glBuffers = () => live.size;
}

// Options: store (localStorage entries before any script runs), hash, viewport, context,
// tle (the text CelesTrak answers for every group, directly), before(page) (routes of its
// own, set before the page opens), search (the address's query), init (a script run
// before the page's own).
async function openGlobe(world, opts = {}) {
  const page = await world.page({ viewport: opts.viewport, context: opts.context });
  const tiles = [];
  const geocoder = [];
  const ctx = page.context();
  await ctx.route(/^https:\/\/gibs\.earthdata\.nasa\.gov\//, (route) => {
    const url = new URL(route.request().url());
    if (url.pathname.startsWith('/wmts/')) {
      tiles.push(url.pathname);
      return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: TILE });
    }
    const pic = PICTURES[url.searchParams.get('LAYERS')];
    if (!pic) return route.fulfill({ status: 404, headers: CORS, body: 'no such layer' });
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: pic });
  });
  await ctx.route(/^https:\/\/server\.arcgisonline\.com\//, (route) => {
    tiles.push(new URL(route.request().url()).pathname);
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: opts.tile || TILE });
  });
  await ctx.route(/^https:\/\/nominatim\.openstreetmap\.org\//, (route) => {
    geocoder.push(route.request().url());
    return route.fulfill({ status: 200, contentType: 'application/json', headers: CORS,
      body: JSON.stringify([{ lat: '48.85', lon: '2.35', display_name: 'Paris' }]) });
  });
  if (opts.tle) {
    await ctx.route(/^https:\/\/celestrak\.org\//, (route) =>
      route.fulfill({ status: 200, contentType: 'text/plain', headers: CORS, body: opts.tle }));
  }
  await page.addInitScript(countGlBuffers);
  if (opts.init) await page.addInitScript(opts.init);
  if (opts.store) {
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem('globe-test-init')) return;
      sessionStorage.setItem('globe-test-init', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, opts.store);
  }
  if (opts.before) await opts.before(page);
  await page.goto(world.base + 'globe.html' + (opts.search || '') + (opts.hash || ''));
  await page.waitForFunction(() => !!(window.VT && VT.globe && VT.globe.engine));
  return { page, tiles, geocoder };
}

function pov(page) {
  return page.evaluate(() => VT.globe.globe.pointOfView());
}

function statusOf(page, id) {
  return page.evaluate((i) => {
    const el = document.querySelector(`[data-st="${i}"]`);
    return el ? { text: el.textContent, cls: el.className } : null;
  }, id);
}

// Wait until a condition holds in the page; a timeout is left to the assertion after it.
function settle(page, fn, arg) {
  return page.waitForFunction(fn, arg, { timeout: 30000 }).catch(() => {});
}

async function waitStatus(page, id, re) {
  await settle(page, ([i, src]) => {
    const el = document.querySelector(`[data-st="${i}"]`);
    return el && new RegExp(src).test(el.textContent);
  }, [id, re.source]);
  const st = await statusOf(page, id);
  assert.match(st ? st.text : '(no status line)', re, `status line of ${id}`);
}

// Let the globe draw a few frames.
function frames(page, n = 3) {
  return page.evaluate((k) => new Promise((resolve) => {
    let left = k;
    (function step() { if (--left < 0) resolve(); else requestAnimationFrame(step); })();
  }), n);
}

// Wait until the markers' redraw (debounced after every change) has written each layer the
// page was given.
function markersRedrawn(page) {
  return page.waitForFunction(() => [...VT.globe.markers.layers.values()].every((L) => !L.dirty));
}

// Page (CSS pixel) position of a place on the globe at altitude alt (globe radii).
function screenOf(page, lat, lng, alt) {
  return page.evaluate(([a, b, c]) => {
    const p = VT.globe.globe.getScreenCoords(a, b, c);
    const r = document.getElementById('view').getBoundingClientRect();
    return { x: p.x + r.left, y: p.y + r.top };
  }, [lat, lng, alt]);
}

// Read a screenshot (PNG), decoded by the page itself: the pixels inside squares of
// half-size r around page points (ask.points, ask.r), as arrays of [r, g, b], or how many
// pixels lie within ask.eps (each channel) of the colour ask.rgb.
function readShot(page, png, ask) {
  return page.evaluate(async ([b64, q]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    if (q.rgb) {
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) {
        if ([0, 1, 2].every((k) => Math.abs(d[i + k] - q.rgb[k]) <= q.eps)) n++;
      }
      return n;
    }
    const scale = img.naturalWidth / window.innerWidth, half = q.r;
    return q.points.map((p) => {
      const x0 = Math.round((p.x - half) * scale), y0 = Math.round((p.y - half) * scale), n = Math.round(2 * half * scale) + 1;
      const d = g.getImageData(x0, y0, n, n).data;
      const out = [];
      for (let i = 0; i < d.length; i += 4) out.push([d[i], d[i + 1], d[i + 2]]);
      return out;
    });
  }, [png.toString('base64'), ask]);
}

const pixelsAround = (page, png, points, r) => readShot(page, png, { points, r });
const pixelCount = (page, png, rgb, eps) => readShot(page, png, { rgb, eps });

module.exports = { openGlobe, pov, statusOf, settle, waitStatus, frames, markersRedrawn, screenOf, pixelsAround, pixelCount,
  NONE, TILE };
