// The bell atlas in Chromium against the host test build: with a bell cache file in the
// data folder (summary, search, filters, list, fit, fragment, antimeridian, card, live
// look-up) and with none (the notice, and the live look-up still working).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { generate } = require(path.join(ROOT, 'tools', 'gen-bells.js'));

const OUT = path.join(ROOT, 'tests', 'out');
const topojson = require('topojson-client');
const COUNTRIES = require('world-atlas/countries-110m.json');
const countryOf = require('../../www/js/country-of.js');
const FIXTURE = path.join(ROOT, 'tests', 'fixture', 'web', 'bells', 'inventory.json');
const OVERPASS = /^https:\/\/(overpass-api\.de|overpass\.kumi\.systems|maps\.mail\.ru)\//;

const blank = (lat, lng, name, st, bits, extra = {}) => {
  const r = [lat, lng, name, st, bits, '', '', '', '', '', '', ''];
  for (const k of Object.keys(extra)) r[k] = extra[k];
  return r;
};
// n rows scattered over a box, each carrying the word in its place column.
const spread = (n, word, s, w, n2, e) => Array.from({ length: n }, (_, i) =>
  blank(s + ((i * 37) % 100) / 100 * (n2 - s), w + ((i * 61) % 100) / 100 * (e - w), `Spread ${i}`, i % 3, 1, { 7: word }));

const SPECIAL = {
  ursule: blank(49.4, 0.53, 'Église Sainte-Ursule', 0, 3, { 5: 'osm:w77|wd:Q77|dove:77', 6: 'built 1490', 7: 'Quillebeuf', 8: 6, 9: 'E♭ in 9 cwt', 11: 'Sainte-Ursule church' }),
  doveOnly: blank(52.2, 0.12, 'Doveonly Tower', 0, 4, { 5: 'dove:4444' }),
  fragment: blank(45.12345, 7.54321, 'Fragment Tower', 1, 1, { 5: 'osm:n55' }),
  dateline: blank(-17.0, 179.9, 'Dateline Tower', 0, 2, { 5: 'wd:Q179' }),
};

function inventory() {
  const doc = JSON.parse(fs.readFileSync(FIXTURE, 'utf8'));
  doc.t.push(null,   // a broken entry is skipped, not fatal
    ...Object.values(SPECIAL),
    ...spread(301, 'Trehundra', 60, 14, 64, 20),
    ...spread(1999, 'Alfaby', 63.5, -22, 65.5, -15),
    ...spread(2000, 'Betaby', 63.5, -22, 65.5, -15));
  return doc;
}

// Overpass answer of the live look-up: a standing node, a gone way with only a centre.
const LIVE = { elements: [
  { type: 'node', id: 901, lat: 48.14, lon: 11.58, tags: { name: 'Live Campanile', bells: '4', 'addr:city': 'München' } },
  { type: 'way', id: 902, center: { lat: 48.12, lon: 11.55 }, tags: { 'was:tower:type': 'bell_tower', name: 'Lost Tower' } },
  { type: 'relation', id: 903, tags: {} },
] };

async function routeOverpass(page, answer) {
  const seen = [];
  await page.route(OVERPASS, (route) => {
    seen.push(decodeURIComponent(String(route.request().postData()).replace(/^data=/, '')));
    if (!answer) return route.fulfill({ status: 504, body: 'busy' });
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) });
  });
  return seen;
}

async function open(world, hash = '', init) {
  const page = await world.page({ viewport: { width: 1400, height: 900 } });
  if (init) await page.addInitScript(init);
  await page.goto(`${world.base}bells.html${hash}`);
  await page.waitForFunction(() => !/Loading/.test(document.getElementById('bstat').textContent));
  // Count the map's moves, which settle() waits out.
  await page.evaluate(() => {
    const m = VT.atlas.page.map;
    window.__moves = { started: 0, ended: 0 };
    m.on('movestart', () => { window.__moves.started++; });
    m.on('moveend', () => { window.__moves.ended++; });
  });
  return page;
}

const view = (page) => page.evaluate(() => {
  const m = VT.atlas.page.map, c = m.getCenter();
  return { lat: c.lat, lng: c.lng, z: m.getZoom() };
});
// Wait until every move the map began has ended (the dots are redrawn as it ends) and a
// frame has been drawn since.
async function settle(page) {
  await page.waitForFunction(() => window.__moves.ended >= window.__moves.started);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Type a search and wait for its list: the list is emptied first, so the count line
// that comes back belongs to this search.
async function search(page, q) {
  await page.evaluate(() => { document.getElementById('blist').innerHTML = ''; });
  await page.fill('#bq', q);
  await page.waitForSelector('#blist .bl-n');
  return page.textContent('#blist .bl-n');
}

async function setView(page, lat, lng, z) {
  await page.evaluate(([a, b, c]) => VT.atlas.page.map.setView([a, b], c, { animate: false }), [lat, lng, z]);
}

// Click the map where a position is drawn now.
async function clickAt(page, lat, lng) {
  const box = await page.locator('#bmap').boundingBox();
  const p = await page.evaluate(([a, b]) => VT.atlas.page.map.latLngToContainerPoint([a, b]), [lat, lng]);
  await page.mouse.click(box.x + p.x, box.y + p.y);
}

// Stand-in audio context that records the frequency of every oscillator started.
function recordAudio() {
  window.__hz = [];
  window.AudioContext = class {
    constructor() { this.currentTime = 0; this.destination = {}; this.state = 'running'; }
    createGain() { return { gain: { value: 0, setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect() {} }; }
    createOscillator() {
      const o = { frequency: { value: 0 }, connect() {}, stop() {}, start() { window.__hz.push(o.frequency.value); } };
      return o;
    }
  };
}

// Pixel [r, g, b, a] of the dot layer's canvas at a container point.
const pixel = (page, x, y) => page.evaluate(([px, py]) =>
  Array.from(document.querySelector('#bmap .leaflet-overlay-pane canvas').getContext('2d').getImageData(px, py, 1, 1).data), [x, y]);

describe('bell atlas with an inventory', () => {
  let world, doc;
  before(async () => {
    const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-bells-'));
    fs.mkdirSync(path.join(dataDir, 'Vantorel'), { recursive: true });
    doc = inventory();
    fs.writeFileSync(path.join(dataDir, 'Vantorel', 'bells.json'), JSON.stringify(doc));
    world = await startWorld({ dataDir });
    fs.mkdirSync(OUT, { recursive: true });
  });
  after(async () => { if (world) await world.close(); });

  it('sums the inventory up by status, in the list order and colours', async () => {
    const page = await open(world);
    const rows = doc.t.filter(Array.isArray);
    const counts = doc.status.map((_, i) => rows.filter((r) => r[3] === i).length);
    const spans = await page.$$eval('#bstat > span', (els) => els.map((e) => [e.textContent, e.getAttribute('style')]));
    const colours = { standing: 'color:#f4d35e', ruin: 'color:#ee964b', gone: 'color:#c0c0c0', unknown: 'color:#7fb3ff' };
    assert.deepStrictEqual(spans, doc.status.map((s, i) => [`● ${counts[i].toLocaleString('en-US')} ${s}`, colours[s] || null]));
    assert.strictEqual(await page.textContent('#bstat > b'), rows.length.toLocaleString('en-US'));
    assert.match(await page.textContent('#bstat small'), /^Inventory built .+ from OpenStreetMap, Wikidata, Dove’s Guide, OpenHistoricalMap$/);
    assert.deepStrictEqual(await page.$$eval('#bfilt [data-st]', (els) => els.map((e) => e.dataset.st)), doc.status);
    assert.strictEqual(await page.textContent('#blist'), 'Type a name, town or country to search, or click a dot on the map.');
    assert.match(await page.textContent('#inview'), /^[\d,]+ on screen$/);
    await page.screenshot({ path: path.join(OUT, 'bells-loaded.png') });
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('finds accented names without accents and needs every word in any order', async () => {
    const page = await open(world);
    const eglise = doc.t.filter(Array.isArray).filter((r) => doc.status[r[3]] && r[4] && /[ÉE]glise/i.test(`${r[2]} ${r[7]} ${r[6]}`)).length;
    assert.strictEqual(await search(page, 'eglise'), `${eglise} matches`);
    const names = await page.$$eval('#blist button b', (els) => els.map((e) => e.textContent));
    assert.ok(names.includes('Église Sainte-Ursule'));
    for (const q of ['quillebeuf ursule', 'URSULE   Quillebeuf', 'ursule 1490']) {
      assert.strictEqual(await search(page, q), '1 match', q);
      assert.deepStrictEqual(await page.$$eval('#blist button b', (els) => els.map((e) => e.textContent)), ['Église Sainte-Ursule']);
    }
    assert.strictEqual(await search(page, 'ursule paris'), '0 matches');
    await page.context().close();
  });

  it('finds towers by the country they stand in', async () => {
    const page = await open(world);
    const of = countryOf(topojson.feature(COUNTRIES, COUNTRIES.objects.countries).features);
    const shown = doc.t.filter(Array.isArray).filter((r) => doc.status[r[3]] && r[4]);
    const french = shown.filter((r) => of(r[0], r[1]) === 'France');
    assert.ok(french.some((r) => r[2] === 'Église Sainte-Ursule') && french.length > 1);
    const icelandic = shown.filter((r) => r[7] === 'Alfaby' && of(r[0], r[1]) === 'Iceland').length;
    assert.ok(icelandic > 300);
    for (const [q, want] of [['France', `${french.length} matches`],
      ['iceland alfaby', `${icelandic.toLocaleString('en-US')} matches (first 300 listed)`], ['france quillebeuf', '1 match']]) {
      await page.fill('#bq', q);
      // The count follows once the outlines are in, whichever of the two came first.
      await page.waitForFunction((w) => {
        const n = document.querySelector('#blist .bl-n');
        return n && n.textContent === w;
      }, want).catch(() => {});
      assert.strictEqual(await page.textContent('#blist .bl-n'), want, q);
    }
    await page.context().close();
  });

  it('takes in outlines that come late without moving the map or closing a card', async () => {
    const page = await world.page({ viewport: { width: 1400, height: 900 } });
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route(/\/data\/countries-110m\.json$/, async (route) => { await held; await route.continue(); });
    await page.goto(`${world.base}bells.html`);
    await page.waitForFunction(() => !/Loading/.test(document.getElementById('bstat').textContent));
    assert.strictEqual(await search(page, 'ursule'), '1 match');
    await page.click('#blist button');
    await page.waitForFunction(() => VT.atlas.page.map.getZoom() === 16);
    await setView(page, 49.5, 0.6, 15);
    assert.strictEqual(await search(page, 'france quillebeuf'), '0 matches');
    await page.fill('#bq', 'ursule');
    await page.waitForFunction(() => /^1 match/.test(document.querySelector('#blist .bl-n').textContent));
    await setView(page, 49.5, 0.6, 15);
    release();
    // Once the outlines are in, the country finds the tower; the search shown before stays put.
    await page.waitForFunction(() => VT.atlas.page.state.hay.some((h) => / france$/.test(h)));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepStrictEqual(await view(page), { lat: 49.5, lng: 0.6, z: 15 });
    assert.ok(await page.locator('#bcard').isVisible());
    assert.strictEqual(await search(page, 'france quillebeuf'), '1 match');
    await page.context().close();
  });

  it('lists the first 300 of 301 matches', async () => {
    const page = await open(world);
    assert.strictEqual(await search(page, 'trehundra'), '301 matches (first 300 listed)');
    assert.strictEqual(await page.locator('#blist button').count(), 300);
    await page.context().close();
  });

  it('fits the map to 1999 matches but not to 2000', async () => {
    const page = await open(world);
    const start = await view(page);
    assert.strictEqual(await search(page, 'betaby'), '2,000 matches (first 300 listed)');
    await settle(page);
    assert.deepStrictEqual(await view(page), start);
    assert.strictEqual(await search(page, 'alfaby'), '1,999 matches (first 300 listed)');
    await page.waitForFunction(() => VT.atlas.page.map.getZoom() > 3);
    await settle(page);
    const v = await view(page);
    assert.ok(v.lat > 63.5 && v.lat < 65.5 && v.lng > -22 && v.lng < -15, JSON.stringify(v));
    const b = await page.evaluate(() => VT.atlas.page.map.getBounds().toBBoxString());
    const [w, s, e, n] = b.split(',').map(Number);
    assert.ok(s < 63.5 && n > 65.5 && w < -22 && e > -15, `the matches lie inside ${b}`);
    await page.context().close();
  });

  it('hides a tower known only to Dove’s Guide while that source is unticked', async () => {
    const page = await open(world);
    assert.strictEqual(await search(page, 'doveonly'), '1 match');
    const box = page.locator('#bfilt [data-src="4"]');
    await box.uncheck();
    assert.strictEqual(await page.textContent('#blist .bl-n'), '0 matches');
    await box.check();
    assert.strictEqual(await page.textContent('#blist .bl-n'), '1 match');
    await page.locator('#bfilt [data-st="standing"]').uncheck();
    assert.strictEqual(await page.textContent('#blist .bl-n'), '0 matches');
    await page.context().close();
  });

  it('opens a card from the list, centres the tower at zoom 16 and rewrites the fragment', async () => {
    const page = await open(world);
    await search(page, 'ursule');
    await page.click('#blist button');
    await page.waitForFunction(() => VT.atlas.page.map.getZoom() === 16);
    await settle(page);
    const v = await view(page);
    assert.ok(Math.abs(v.lat - 49.4) < 1e-6 && Math.abs(v.lng - 0.53) < 1e-6, JSON.stringify(v));
    assert.strictEqual(await page.evaluate(() => location.hash), '#49.40000,0.53000');
    const card = page.locator('#bcard');
    assert.ok(await card.isVisible());
    assert.strictEqual(await card.locator('h2').textContent(), 'Église Sainte-Ursule');
    assert.strictEqual(await card.locator('.bbadge').textContent(), 'standing');
    assert.deepStrictEqual(await card.locator('.acts a').allTextContents(),
      ['OpenStreetMap', 'Wikidata', 'Dove’s Guide', 'Wikipedia', 'Google Maps', 'Street View', 'On the Vantorel globe']);
    assert.strictEqual(await card.locator('.acts a').last().getAttribute('href'), 'globe.html#49.4,0.53,0.08');
    assert.match(await card.textContent(), /6 bells · tenor E♭ in 9 cwt/);
    assert.match(await card.textContent(), /49\.40000, 0\.53000 · sources: OpenStreetMap, Wikidata/);
    const ring = card.locator('[data-a="ring"]');
    assert.strictEqual((await ring.textContent()).trim(), 'Ring a bell (tenor note)');
    assert.strictEqual(await ring.locator('svg.ic-bell').count(), 1);
    await ring.click();
    await page.screenshot({ path: path.join(OUT, 'bells-card.png') });
    await card.locator('[data-a="x"]').click();
    assert.ok(await card.isHidden());
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('rings the tenor note, or 293.66 Hz without a tenor', async () => {
    const page = await open(world, '', recordAudio);
    const cases = [['ursule', 155.56, 'Ring a bell (tenor note)'], ['doveonly', 293.66, 'Ring a bell']];
    for (const [q, hz, label] of cases) {
      await search(page, q);
      await page.click('#blist button');
      const ring = page.locator('#bcard [data-a="ring"]');
      assert.strictEqual((await ring.textContent()).trim(), label);
      await page.evaluate(() => { window.__hz = []; });
      await ring.click();
      const got = await page.evaluate(() => window.__hz);
      assert.strictEqual(got.length, 8, q);
      assert.ok(Math.abs(got[1] - hz) < 0.01, `${q}: prime ${got[1]} is not ${hz}`);
    }
    await page.context().close();
  });

  it('paints each dot in its status colour, with the dark ring from zoom 7 on', async () => {
    const page = await open(world);
    const [lat, lng] = SPECIAL.fragment;
    for (const [z, ringed] of [[6, false], [7, true]]) {
      await setView(page, lat, lng, z);
      await settle(page);
      const p = await page.evaluate(([a, b]) => VT.atlas.page.map.latLngToContainerPoint([a, b]), [lat, lng]);
      const x = Math.floor(p.x), y = Math.floor(p.y);
      assert.deepStrictEqual(await pixel(page, x, y), [0xee, 0x96, 0x4b, 255], `ruin orange at the centre at zoom ${z}`);
      // The column above the centre, 2 to 6 px out: the ring lies 3.5 to 4.5 px out at zoom 7.
      const column = [];
      for (let d = 2; d <= 6; d++) column.push(await pixel(page, x, y - d));
      const darkest = Math.min(...column.filter((c) => c[3] > 0).map((c) => c[0]));
      if (ringed) assert.ok(darkest < 0xee * 0.6, `dark ring at zoom ${z}: ${JSON.stringify(column)}`);
      else assert.deepStrictEqual(column.slice(2), [[0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]], `nothing past the dot at zoom ${z}`);
    }
    await page.context().close();
  });

  it('reads the fragment once: near a tower opens it, farther only centres, three numbers do nothing', async () => {
    const cases = [
      ['#45.12395,7.54321', true, [45.12395, 7.54321, 16]],
      ['#45.12545,7.54321', false, [45.12545, 7.54321, 16]],
      ['#45.12345,7.54321,0.08', false, [30, 10, 3]],
      ['#up,down', false, [30, 10, 3]],
    ];
    for (const [hash, opens, [lat, lng, z]] of cases) {
      const page = await open(world, hash);
      await settle(page);
      const v = await view(page);
      assert.ok(Math.abs(v.lat - lat) < 1e-6 && Math.abs(v.lng - lng) < 1e-6 && v.z === z, `${hash}: ${JSON.stringify(v)}`);
      assert.strictEqual(await page.locator('#bcard').isVisible(), opens, hash);
      if (opens) {
        assert.strictEqual(await page.textContent('#bcard h2'), 'Fragment Tower');
        assert.strictEqual(await page.evaluate(() => location.hash), '#45.12345,7.54321');
      }
      await page.context().close();
    }
  });

  it('draws a tower east of the antimeridian on the west side of a view across it', async () => {
    const page = await open(world);
    await setView(page, -17, -180, 6);
    await settle(page);
    await clickAt(page, -17, -180.1);
    await page.waitForSelector('#bcard:not([hidden])');
    assert.strictEqual(await page.textContent('#bcard h2'), 'Dateline Tower');
    await page.context().close();
  });

  it('asks Overpass only from zoom 8, and a live row opens its own card', async () => {
    const page = await open(world);
    const seen = await routeOverpass(page, LIVE);
    const blive = page.locator('#blive');
    await setView(page, 48.13, 11.57, 7);
    await blive.click();
    assert.strictEqual(await blive.textContent(), 'Zoom in closer first (to a region or city)');
    await page.waitForFunction(() => document.getElementById('blive').textContent === 'Look up live from OpenStreetMap',
      null, { timeout: 4000 });
    assert.strictEqual(seen.length, 0);

    await setView(page, 48.13, 11.57, 8);
    await blive.click();
    await page.waitForFunction(() => /found live/.test(document.getElementById('blive').textContent));
    assert.strictEqual(await blive.textContent(), '2 found live here (green)');
    assert.strictEqual(seen.length, 1);
    const q = seen[0];
    assert.match(q, /^\[out:json\]\[timeout:50\];\(/);
    assert.match(q, /\);out center tags;$/);
    const box = await page.evaluate(() => {
      const b = VT.atlas.page.map.getBounds();
      return [b.getSouth(), b.getWest(), b.getNorth(), b.getEast()].map((v) => v.toFixed(4)).join(',');
    });
    for (const tag of ['"tower:type"="bell_tower"', '"building"="bell_tower"', '"building"="campanile"', '"man_made"="campanile"',
      '"was:tower:type"="bell_tower"', '"demolished:tower:type"="bell_tower"', '"destroyed:tower:type"="bell_tower"']) {
      assert.ok(q.includes(`nwr[${tag}](${box});`), tag);
    }

    await setView(page, 48.12, 11.55, 12);
    await settle(page);
    await clickAt(page, 48.12, 11.55);
    await page.waitForSelector('#bcard:not([hidden])');
    assert.strictEqual(await page.textContent('#bcard h2'), 'Lost Tower');
    assert.strictEqual(await page.textContent('#bcard .bbadge'), 'gone');
    assert.match(await page.textContent('#bcard .bdim'), /^48\.12000, 11\.55000 · sources: OpenStreetMap$/);
    assert.strictEqual(await page.locator('#bcard .acts a').first().getAttribute('href'),
      await page.evaluate(() => `${VT.HOSTS.osm}/way/902`));
    await page.screenshot({ path: path.join(OUT, 'bells-live.png') });
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });

  it('lays the map over the panel on narrow screens and goes full screen with both', async () => {
    const page = await world.page({ viewport: { width: 400, height: 800 } });
    await page.goto(`${world.base}bells.html`);
    const map = await page.locator('#bmap').boundingBox();
    const side = await page.locator('#bside').boundingBox();
    const wrap = await page.locator('#bwrap').boundingBox();
    assert.ok(map.y < side.y, 'map above the panel');
    assert.ok(Math.abs(map.height - wrap.height * 0.45) < 2 && Math.abs(side.height - wrap.height * 0.55) < 2,
      `${map.height} and ${side.height} of ${wrap.height}`);
    await page.click('#bfs');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('bwrap') ||
      document.getElementById('bwrap').classList.contains('pseudo-fs'));
    await page.context().close();
  });

  it('says OpenStreetMap is busy when every mirror fails', async () => {
    const page = await open(world);
    const seen = await routeOverpass(page, null);
    await setView(page, 48.13, 11.57, 9);
    await page.click('#blive');
    await page.waitForFunction(() => /busy/.test(document.getElementById('blive').textContent));
    assert.strictEqual(await page.textContent('#blive'), 'OpenStreetMap is busy, try again in a minute');
    assert.strictEqual(seen.length, 3);
    await page.context().close();
  });
});

describe('bell atlas without an inventory', () => {
  let world;
  before(async () => {
    world = await startWorld({});
    await world.control('path=/vantorel/bells.php&status=500');
  });
  after(async () => { if (world) await world.close(); });

  // The local program only passes the inventory on from the Vantorel site, so without
  // one the site could not be reached: that notice, not the site's "not built" one.
  it('shows the notice and default filters, finds nothing and still looks up live', async () => {
    const online = () => Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => true });
    const page = await open(world, '#45.12345,7.54321', online);
    await page.waitForFunction(() => /fetched/.test(document.getElementById('bstat').textContent));
    assert.strictEqual(await page.textContent('#bstat'), 'The bell tower inventory could not be fetched. ' +
      'It loads here by itself when the connection is back.The Vantorel site is not answering. Try again in a minute. (HTTP 404)');
    assert.deepStrictEqual(await page.$$eval('#bfilt [data-st]', (els) => els.map((e) => e.dataset.st)), ['standing', 'ruin', 'gone']);
    assert.deepStrictEqual(await view(page), { lat: 30, lng: 10, z: 3 }, 'the fragment is not read');
    assert.strictEqual(await search(page, 'eglise'), '0 matches');
    assert.strictEqual(await page.textContent('#inview'), '0 on screen');

    await routeOverpass(page, LIVE);
    await setView(page, 48.13, 11.57, 10);
    await page.click('#blive');
    await page.waitForFunction(() => /found live/.test(document.getElementById('blive').textContent));
    assert.strictEqual(await page.textContent('#blive'), '2 found live here (green)');
    assert.strictEqual(await page.textContent('#inview'), '2 on screen');
    await page.screenshot({ path: path.join(OUT, 'bells-none.png') });
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
});
