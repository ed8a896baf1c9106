// The fixture world of the clock's browser tests and benchmark: a RainViewer index
// made around the present time, and routes for its tiles, the Mesonet and GIBS that
// record what the page asks. Opening a map page with stored choices and a query.
'use strict';
const http = require('http');
const { PICTURES, solid } = require('../fixture/web/flat/pictures');

const CORS = { 'Access-Control-Allow-Origin': '*' };
const TILE = solid([30, 120, 255, 200]);
const STEP = 600000;

function upstreamCount(world, p) {
  return new Promise((resolve, reject) => {
    http.get(`${world.upstream}/__ctl/count?path=${encodeURIComponent(p)}`, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(Number(body)));
    }).on('error', reject);
  });
}

// A RainViewer index of the last two hours, one frame every 10 minutes.
function rainIndex() {
  const end = Math.floor(Date.now() / STEP) * STEP;
  const past = [];
  for (let t = end - 12 * STEP; t <= end; t += STEP) past.push({ time: t / 1000, path: `/v2/radar/${t / 1000}` });
  return { version: '2.0', generated: end / 1000, host: 'https://tilecache.rainviewer.com', radar: { past, nowcast: [] } };
}

// Route the outside services of the map pages in a context; returns what was asked.
async function routes(ctx, opts = {}) {
  const asked = { tiles: [], iem: [], gibs: [], all: [] };
  ctx.on('request', (r) => asked.all.push(r.url()));
  await ctx.route(/^https:\/\/api\.rainviewer\.com\//, (route) => route.fulfill({
    status: 200, contentType: 'application/json', headers: CORS, body: JSON.stringify(rainIndex()) }));
  await ctx.route(/^https:\/\/tilecache\.rainviewer\.com\//, (route) => {
    asked.tiles.push(new URL(route.request().url()).pathname);
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: TILE });
  });
  await ctx.route(/^https:\/\/mesonet\.agron\.iastate\.edu\//, (route) => {
    asked.iem.push(route.request().url());
    if (opts.failIem) return route.abort('internetdisconnected');
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: opts.iemPicture || TILE });
  });
  await ctx.route(/^https:\/\/(gibs\.earthdata\.nasa\.gov|server\.arcgisonline\.com)\//, (route) => {
    const url = new URL(route.request().url());
    if (url.pathname.startsWith('/wms/')) asked.gibs.push(url.href);
    const pic = PICTURES[url.searchParams.get('LAYERS')] || TILE;
    return route.fulfill({ status: 200, contentType: 'image/png', headers: CORS, body: pic });
  });
  return asked;
}

async function open(world, file, { store, query = '', context, failIem, iemPicture } = {}) {
  const page = await world.page({ context: Object.assign({ timezoneId: 'UTC' }, context || {}) });
  const asked = await routes(page.context(), { failIem, iemPicture });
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

module.exports = { open, routes, rainIndex, upstreamCount, STEP };
