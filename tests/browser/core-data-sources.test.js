// The data half of the shared page script in Chromium against the host test build:
// every proxied source end to end, credentials per address, image fallbacks and the
// overlay canvases' pixels.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { exposeInternals } = require('./core-internals');

const PHONE = { width: 390, height: 800 };

describe('core data sources in the browser', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  async function open(viewport) {
    const page = await world.page({ viewport });
    const proxied = [];
    page.on('request', (r) => { if (r.url().includes('/vantorel/proxy.php')) proxied.push(r.url().split('/vantorel/')[1]); });
    page.proxied = proxied;
    await page.goto(world.base + 'index.html', { waitUntil: 'load' });
    await exposeInternals(page);
    return page;
  }

  it('loads every proxied point source through the host when the direct address fails', async () => {
    const page = await open();
    try {
      const got = await page.evaluate(async () => {
        const run = async (load) => {
          try {
            const list = await load();
            const p = list[0] || {};
            return { n: list.length, lat: typeof p.lat, info: typeof p.info, url: p.url || '' };
          } catch (e) { return { error: e.message }; }
        };
        return {
          quakes: await run(coreInternals.quakes('all_day')),
          mil: await run(coreInternals.aircraft(true)),
          planes: await run(() => coreInternals.aircraft(false)({ bounds: null, center: { lat: 51.5, lng: -0.13 } })),
          radio: await run(coreInternals.radios),
          kiwi: await run(coreInternals.kiwis),
          nexrad: await run(coreInternals.nexradSites),
          seismic: await run(coreInternals.seismic),
          buoys: await run(coreInternals.buoys),
          stations: await run(coreInternals.sats('stations', '#ffffff')),
        };
      });
      for (const [name, r] of Object.entries(got)) {
        assert.ok(!r.error, `${name}: ${r.error}`);
        assert.ok(r.n > 0, `${name} gave points`);
        assert.strictEqual(r.lat, 'number', name);
        assert.strictEqual(r.info, 'string', name);
      }
      for (const q of ['k=usgs&f=all_day', 'k=adsbmil', 'k=adsb&lat=52&lon=0', 'k=radio', 'k=kiwi', 'k=nexrad', 'k=iris', 'k=ndbc', 'k=celestrak&g=stations']) {
        assert.ok(page.proxied.includes(`proxy.php?${q}`), `asked proxy.php?${q}; asked ${page.proxied.join(' ')}`);
      }
      assert.deepStrictEqual(page.errors, []);
    } finally { await page.close(); }
  });

  it('sends cookies to the own proxy only', async () => {
    const page = await world.page();
    try {
      await page.context().addCookies([
        { name: 'own', value: '1', url: world.origin },
        { name: 'theirs', value: '2', url: 'https://earthquake.usgs.gov' },
      ]);
      const direct = [];
      await page.route('https://earthquake.usgs.gov/**', async (route) => {
        direct.push(await route.request().allHeaders());
        await route.fulfill({ status: 404, headers: { 'Access-Control-Allow-Origin': '*' }, body: 'no' });
      });
      const proxyHeaders = [];
      page.on('request', async (r) => { if (r.url().includes('proxy.php')) proxyHeaders.push(await r.allHeaders()); });
      await page.goto(world.base + 'index.html', { waitUntil: 'load' });
      await exposeInternals(page);
      const n = await page.evaluate(async () => (await coreInternals.quakes('all_day')()).length);
      assert.ok(n > 0);
      assert.strictEqual(direct.length, 1);
      assert.ok(!('cookie' in direct[0]), 'no cookie to the outside host');
      const own = proxyHeaders.find((h) => h.cookie);
      assert.ok(own && own.cookie.includes('own=1'), 'the own cookie goes to the proxy');
    } finally { await page.close(); }
  });

  it('reads a direct answer without asking the proxy', async () => {
    const page = await world.page();
    try {
      await page.route('https://earthquake.usgs.gov/**', (route) => route.fulfill({
        status: 200, headers: { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/json' },
        body: JSON.stringify({ features: [{ properties: { mag: 6.2, place: 'Direct <place>', time: 0, tsunami: 1 }, geometry: { coordinates: [10, 20, 5] } }] }),
      }));
      let proxied = 0;
      page.on('request', (r) => { if (r.url().includes('proxy.php')) proxied++; });
      await page.goto(world.base + 'index.html', { waitUntil: 'load' });
      await exposeInternals(page);
      const [p] = await page.evaluate(() => coreInternals.quakes('all_day')());
      assert.strictEqual(p.name, 'M6.2 Direct <place>');
      assert.strictEqual(p.color, '#ff2d2d');
      assert.match(p.info, /Direct &lt;place&gt;.*<b>Tsunami flag<\/b>$/);
      assert.strictEqual(proxied, 0);
    } finally { await page.close(); }
  });

  it('VT.img: a failing direct picture without a key makes no second request; with a key the proxy answers', async () => {
    const page = await world.page();
    try {
      let direct = 0;
      await page.route('https://img.example/**', (route) => { direct++; return route.fulfill({ status: 404, body: '' }); });
      await page.goto(world.base + 'index.html', { waitUntil: 'load' });
      let proxied = 0;
      page.on('request', (r) => { if (r.url().includes('proxy.php')) proxied++; });
      const alone = await page.evaluate(() => VT.img('https://img.example/a.png').then(() => 'loaded', (e) => e.message));
      assert.strictEqual(alone, 'image failed');
      assert.strictEqual(direct, 1);
      assert.strictEqual(proxied, 0);
      const fallback = await page.evaluate(() => VT.img('https://img.example/b.png', 'rvtile', { path: '/v2/radar/1766318400', z: 3, x: 1, y: 2 })
        .then((im) => [im.naturalWidth, im.crossOrigin, im.src.split('/vantorel/')[1]], (e) => e.message));
      assert.deepStrictEqual(fallback, [256, 'anonymous', 'proxy.php?k=rvtile&path=%2Fv2%2Fradar%2F1766318400&z=3&x=1&y=2']);
      assert.strictEqual(proxied, 1);
    } finally { await page.close(); }
  });

  // Alpha of a few pixels of a canvas, by [x, y].
  const alphaAt = (canvas, spots) => {
    const g = canvas.getContext('2d');
    return spots.map(([x, y]) => g.getImageData(x, y, 1, 1).data[3]);
  };

  it('picture sources fill readable overlay canvases: radar mosaics, aurora and the night side', async () => {
    const page = await open();
    try {
      const got = await page.evaluate(async (alphaSrc) => {
        const alphaAt = eval(alphaSrc);
        const rain = await coreInternals.rainviewer();
        const us = await coreInternals.nexrad();
        const aur = await coreInternals.aurora();
        const night = coreInternals.terminator();
        const sun = VT.sunPos(Date.now());
        const col = (lng) => Math.floor((lng + 180) / 360 * VT.EW) % VT.EW;
        const row = (lat) => Math.min(VT.EH - 1, Math.floor((90 - lat) / 180 * VT.EH));
        return {
          sizes: [rain, us, aur, { canvas: night }].map((r) => [r.canvas.width, r.canvas.height]),
          rainAt: rain.at, usAt: us.at, aurAt: aur.at, aurForecast: aur.forecast, slot: Math.floor(Date.now() / 300000) * 300000,
          night: alphaAt(night, [[col(sun.lng), row(sun.lat)], [col(sun.lng + 180), row(-sun.lat)]]),
          usInside: alphaAt(us.canvas, [[col(-96), row(37)]])[0],
          usOutside: alphaAt(us.canvas, [[col(10), row(0)]])[0],
          rainPoles: alphaAt(rain.canvas, [[100, 0], [100, VT.EH - 1]]),
        };
      }, alphaAt.toString());
      assert.deepStrictEqual(got.sizes, [[4096, 2048], [4096, 2048], [4096, 2048], [4096, 2048]]);
      assert.ok(got.usAt === got.slot || got.usAt === got.slot - 300000, 'the US radar is timed by its 5-minute span');
      assert.deepStrictEqual([got.aurAt, got.aurForecast], [Date.parse('2026-12-21T12:30:00Z'), true]);
      assert.strictEqual(got.rainAt, 1766318400 * 1000);
      assert.strictEqual(got.night[0], 0, 'clear under the Sun');
      assert.ok(got.night[1] >= 170 && got.night[1] <= 175, `night side ${got.night[1]}`);
      assert.strictEqual(got.usOutside, 0, 'outside the US box stays transparent');
      assert.deepStrictEqual(got.rainPoles, [0, 0], 'no Mercator data above 85 degrees');
      assert.ok(page.proxied.includes('proxy.php?k=rvmaps'));
      // Inside the program every radar tile goes through the host: 16 of 512 pixels at zoom 2.
      assert.strictEqual(page.proxied.filter((u) => u.startsWith('proxy.php?k=rvtile&path=%2Fv2%2Fradar%2F1766318400&size=512&z=2&')).length, 16);
      assert.ok(page.proxied.includes('proxy.php?k=iem&w=2400&h=1084'));
      assert.ok(page.proxied.includes('proxy.php?k=ovation'));
      assert.deepStrictEqual(page.errors, []);
    } finally { await page.close(); }
  });

  it('reprojects a Mercator mosaic leaving 56 rows at each end and places a whole-world box everywhere', async () => {
    const page = await open();
    try {
      const got = await page.evaluate((alphaSrc) => {
        const alphaAt = eval(alphaSrc);
        const m = VT.canvas(512, 512), g = m.getContext('2d');
        g.fillStyle = '#f00';
        g.fillRect(0, 0, 512, 512);
        const eq = VT.mercToEqui(m);
        const box = coreInternals.placeBBox(m, [-180, -90, 180, 90]);
        return {
          rows: alphaAt(eq, [[2000, 55], [2000, 56], [2000, 1991], [2000, 1992], [0, 1024], [4095, 1024]]),
          box: alphaAt(box, [[0, 0], [4095, 0], [0, 2047], [4095, 2047], [2048, 1024]]),
        };
      }, alphaAt.toString());
      assert.deepStrictEqual(got.rows, [0, 255, 255, 0, 255, 255]);
      assert.deepStrictEqual(got.box, [255, 255, 255, 255, 255]);
    } finally { await page.close(); }
  });

  it('on a phone uses half-size canvases and the smaller US radar picture', async () => {
    const page = await open(PHONE);
    try {
      const got = await page.evaluate(async (alphaSrc) => {
        const alphaAt = eval(alphaSrc);
        const m = VT.canvas(256, 256);
        m.getContext('2d').fillRect(0, 0, 256, 256);
        const eq = VT.mercToEqui(m);
        const us = await coreInternals.nexrad();
        return { mobile: VT.mobile, size: [VT.EW, VT.EH], eq: [eq.width, eq.height], usw: us.canvas.width,
          rows: alphaAt(eq, [[1000, 27], [1000, 28], [1000, 995], [1000, 996]]) };
      }, alphaAt.toString());
      assert.deepStrictEqual(got, { mobile: true, size: [2048, 1024], eq: [2048, 1024], usw: 2048, rows: [0, 255, 255, 0] });
      assert.ok(page.proxied.includes('proxy.php?k=iem&w=1200&h=542'));
    } finally { await page.close(); }
  });

  it('moves satellites and draws a ground track from the fixture element sets', async () => {
    const page = await open();
    try {
      const got = await page.evaluate(async () => {
        const list = await VT.byId.gnss.load({ bounds: null, center: { lat: 0, lng: 0 } });
        const s = list[0];
        const before = [s.lat, s.lng];
        // Positions a minute earlier: time moves them, without waiting for it to pass.
        VT.satMove(list, Date.now() - 60000);
        const track = VT.track(s, 100);
        return { n: list.length, colors: [...new Set(list.map((x) => x.color))], moved: s.lat !== before[0] || s.lng !== before[1],
          track: track.length, same: track.every((p) => p[2] === s.alt), info: s.info, url: s.url };
      });
      assert.ok(got.n >= 4);
      assert.deepStrictEqual(got.colors, ['#80ffdb', '#ff99c8', '#a0c4ff', '#ffd6a5']);
      assert.ok(got.moved, 'positions change over time');
      assert.strictEqual(got.track, 101);
      assert.ok(got.same);
      assert.match(got.info, /^<b>.+<\/b><br>NORAD \d{5}<br>Altitude [\d,.\u00a0\u202f ]+ km<br>Speed \d+\.\d\d km\/s$/);
      assert.match(got.url, /^https:\/\/www\.n2yo\.com\/satellite\/\?s=[1-9]\d*$/);
    } finally { await page.close(); }
  });

  it('bell layers loading together each ask once, and later calls use the kept copy', async () => {
    const page = await open();
    try {
      let asked = 0;
      page.on('request', (r) => { if (r.url().endsWith('/vantorel/bells.php')) asked++; });
      const got = await page.evaluate(async () => {
        const [all, lost] = await Promise.all([VT.byId.bells.load({}), VT.byId.bellsgone.load({})]);
        const again = await VT.bells();
        return { all: all.length, lost: lost.length, same: again === VT.BELLS, url: all[0] && all[0].url };
      });
      assert.ok(got.all > 0 && got.lost <= got.all);
      assert.ok(got.same);
      assert.match(got.url, /^bells\.html#-?\d+\.\d{5},-?\d+\.\d{5}$/);
      // Two calls while the first fetch runs make two requests; the call after them none.
      assert.strictEqual(asked, 2);
    } finally { await page.close(); }
  });
});
