// The fixture world of the clock's browser tests and benchmark: a RainViewer index
// made around the pinned clock, given to the fixture's RainViewer (the pages inside
// the program ask it and its tiles through the host), what that RainViewer was asked,
// and routes for the Mesonet and GIBS that record what the page asks. Opening a map
// page with stored choices and a query, on the pinned clock.
'use strict';
const http = require('http');
const { PICTURES, solid } = require('../fixture/web/flat/pictures');

const CORS = { 'Access-Control-Allow-Origin': '*' };
const TILE = solid([30, 120, 255, 200]);
const STEP = 600000;
const DAY = 86400000;

// The pages' clock, pinned to a time of day so that what they write (a time, or a
// date and a time when the day before is meant) is the same at any hour. The
// pinned clock starts at the most recent 03:40:30 or 15:40:30 UTC before the
// tests started and runs on from there; a page opened stands at its instant of
// opening (its timers run as ever). The host keeps the real clock and takes past
// US composites of its own last 24 hours only, so the pin stays within the last
// 12 hours. VT_CLOCK_AT (HH:MM, UTC) starts it at the most recent such time of
// day instead (any that leaves the instants the tests ask within the host's 24 hours).
function lastAt(hhmm, real) {
  const m = /^(\d\d):(\d\d)(?::(\d\d))?$/.exec(hhmm);
  if (!m) throw new Error(`VT_CLOCK_AT is HH:MM, not ${hhmm}`);
  const d = new Date(real);
  const t = Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), +m[1], +m[2], +(m[3] || 0));
  return t > real ? t - DAY : t;
}
const STARTED = Date.now();
const PINNED = process.env.VT_CLOCK_AT ? lastAt(process.env.VT_CLOCK_AT, STARTED)
  : Math.max(lastAt('03:40:30', STARTED), lastAt('15:40:30', STARTED));
function clockNow() { return PINNED + (Date.now() - STARTED); }

function upstreamCount(world, p) {
  return new Promise((resolve, reject) => {
    http.get(`${world.upstream}/__ctl/count?path=${encodeURIComponent(p)}`, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(Number(body)));
    }).on('error', reject);
  });
}

// A RainViewer index of the two hours before now, one frame every 10 minutes.
function rainIndex(now = clockNow()) {
  const end = Math.floor(now / STEP) * STEP;
  const past = [];
  for (let t = end - 12 * STEP; t <= end; t += STEP) past.push({ time: t / 1000, path: `/v2/radar/${t / 1000}` });
  return { version: '2.0', generated: end / 1000, host: 'https://tilecache.rainviewer.com', radar: { past, nowcast: [] } };
}

function control(world, what) {
  return new Promise((resolve, reject) => {
    http.get(`${world.upstream}/__ctl/${what}`, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(body));
    }).on('error', reject);
  });
}

// Give the fixture's RainViewer an index of the last two hours (the host keeps it 4 minutes).
function rainFixture(world, index = rainIndex()) {
  return control(world, `mode?path=/public/weather-maps.json&type=application/json&body=${encodeURIComponent(JSON.stringify(index))}`);
}

// The tile paths the fixture's RainViewer was asked for, each once.
async function rainTilesAsked(world) {
  return Object.keys(JSON.parse(await control(world, 'count'))).filter((p) => /^\/v2\/radar\/.+\.png$/.test(p));
}

// What the fixture's RainViewer counted: {times: [ms], refused}.
async function rainCounted(world) { return JSON.parse(await control(world, 'rainviewer')); }

// The most requests that any window of `ms` milliseconds holds.
function busiestWindow(times, ms = 60000) {
  const t = times.slice().sort((a, b) => a - b);
  let most = 0;
  for (let i = 0, from = 0; i < t.length; i++) {
    while (t[i] - t[from] >= ms) from++;
    most = Math.max(most, i - from + 1);
  }
  return most;
}

// Route the outside services of the map pages in a context; returns what was asked.
async function routes(ctx, opts = {}) {
  const asked = { iem: [], gibs: [], all: [] };
  ctx.on('request', (r) => asked.all.push(r.url()));
  await ctx.route(/^https:\/\/mesonet\.agron\.iastate\.edu\//, (route) => {
    asked.iem.push(route.request().url());
    if (opts.failIem) return route.abort('internetdisconnected');
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: opts.iemPicture || TILE });
  });
  await ctx.route(/^https:\/\/(gibs\.earthdata\.nasa\.gov|server\.arcgisonline\.com)\//, (route) => {
    const url = new URL(route.request().url());
    if (url.pathname.startsWith('/wms/')) asked.gibs.push(url.href);
    const layer = url.searchParams.get('LAYERS');
    const pic = (opts.gibsPictures && opts.gibsPictures[layer]) || PICTURES[layer] || TILE;
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: pic });
  });
  return asked;
}

// flowing: the page's clock starts at the pinned instant and runs on, instead of standing
// there; the globe library schedules its updates by the time passed and draws nothing on
// a clock that stands. viewport: the page's size (1400 × 900 unless given).
async function open(world, file, { store, query = '', context, failIem, iemPicture, gibsPictures, flowing, viewport } = {}) {
  const page = await world.page({ viewport, context: Object.assign({ timezoneId: 'UTC' }, context || {}) });
  if (flowing) await page.context().clock.setSystemTime(clockNow());
  else await page.context().clock.setFixedTime(clockNow());
  const asked = await routes(page.context(), { failIem, iemPicture, gibsPictures });
  await rainFixture(world);
  if (store) {
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem('clock-test-init')) return;
      sessionStorage.setItem('clock-test-init', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, store);
  }
  await page.goto(world.base + file + query);
  await page.waitForFunction(() => !!(window.VT && ((VT.flat && VT.flat.page) || (VT.globe && VT.globe.link))));
  return { page, asked };
}

// On the globe: how many calls have sent its WebGL context texture data (a texture's
// storage and its pixels are two) and made mipmaps since the first call, with the renderer's counts of geometries and textures; null on the
// flat map.
function glCounts(page) {
  return page.evaluate(() => {
    if (!(window.VT && VT.globe && VT.globe.globe)) return null;
    const ren = VT.globe.globe.renderer(), gl = ren.getContext();
    if (!gl.__counts) {
      const counts = gl.__counts = { uploads: 0, mipmaps: 0 };
      for (const name of ['texImage2D', 'texSubImage2D', 'texStorage2D']) {
        const f = gl[name].bind(gl);
        gl[name] = (...a) => { counts.uploads++; return f(...a); };
      }
      const mip = gl.generateMipmap.bind(gl);
      gl.generateMipmap = (...a) => { counts.mipmaps++; return mip(...a); };
    }
    return Object.assign({}, gl.__counts, { geometries: ren.info.memory.geometries, textures: ren.info.memory.textures });
  });
}

module.exports = { glCounts, open, routes, control, clockNow, rainIndex, rainFixture, rainTilesAsked, rainCounted, busiestWindow, upstreamCount, STEP };
