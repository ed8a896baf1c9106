'use strict';
// One clock for every layer, in Chromium against the host test build: the past
// addresses asked for a chosen instant, play, and the shared address opened in a
// fresh browser context. The pages' clock is pinned (see clock-world); the
// RainViewer index is made here around it and given to the fixture's RainViewer, which the pages ask through the host
// and which allows 100 requests a minute; the Mesonet and GIBS are answered by
// routes that record what the page asks.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, eventually, ROOT } = require('./harness');
const { open, clockNow, upstreamCount, rainTilesAsked, rainCounted, busiestWindow, STEP } = require('./clock-world');

const OUT = path.join(ROOT, 'tests', 'out');

const layers = (on, op = {}) => ({ 'vt.layers.v1': JSON.stringify({ on, op }) });

function statusText(page, id) {
  return page.$eval(`[data-st="${id}"]`, (el) => el.textContent);
}

async function waitStatus(page, id, re) {
  await page.waitForFunction(([i, src]) => {
    const el = document.querySelector(`[data-st="${i}"]`);
    return el && new RegExp(src).test(el.textContent);
  }, [id, re.source], { timeout: 60000 }).catch(() => {});
  assert.match(await statusText(page, id), re, `status line of ${id}`);
}

const hhmm = (t) => new Date(t).toISOString().slice(11, 16);
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
// An instant as the status lines write it in UTC: its time on the day of now, else
// its date first ("2 Jan 23:40"), with the year when that differs.
function shown(t, now) {
  const d = new Date(t), n = new Date(now);
  if (d.toISOString().slice(0, 10) === n.toISOString().slice(0, 10)) return hhmm(t);
  const year = d.getUTCFullYear() === n.getUTCFullYear() ? '' : ` ${d.getUTCFullYear()}`;
  return `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]}${year} ${hhmm(t)}`;
}
const pageNow = (page) => page.evaluate(() => Date.now());

describe('the clock on the map pages', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('asks every source for its past frame at a chosen instant, and says "now only" for the rest', async () => {
    const { page, asked } = await open(world, 'flat.html',
      { store: layers(['rain', 'nexrad', 'goese', 'sst', 'quakeday', 'bigradar']) });
    await waitStatus(page, 'rain', /^updated /);
    await waitStatus(page, 'bigradar', /^\d+ shown$/);

    // One step back from live goes to the newest 10-minute step.
    await page.click('[data-tb="back"]');
    const first = await page.evaluate(() => VT.flat.page.engine.at);
    assert.strictEqual(first, await page.evaluate(() => VT.clock.latest(Date.now())));
    await waitStatus(page, 'rain', new RegExp(`^radar ${shown(first, await pageNow(page))} · `));

    const t = first - 3 * STEP;
    // (A daily picture of the same date may come from the browser's own memory: GIBS keeps what it asked.)
    asked.iem.length = 0;
    await page.evaluate((x) => VT.flat.page.bar.set(x), t);
    const now = await pageNow(page);
    await waitStatus(page, 'rain', new RegExp(`^radar ${shown(t, now)} · \\d+ min ago$`));
    const tiles = await rainTilesAsked(world);
    const ofT = tiles.filter((p) => p.startsWith(`/v2/radar/${t / 1000}/512/2/`));
    assert.strictEqual(ofT.length, 16, `RainViewer frame of the instant, 16 tiles of 512 pixels: ${tiles.slice(0, 2)}`);
    await waitStatus(page, 'nexrad', new RegExp(`^radar ${shown(t, now)} · `));
    const iem = new URL(asked.iem.at(-1));
    assert.strictEqual(iem.pathname, '/cgi-bin/wms/nexrad/n0q-t.cgi');
    assert.strictEqual(iem.searchParams.get('LAYERS'), 'nexrad-n0q-wmst');
    assert.strictEqual(iem.searchParams.get('TIME'), new Date(t).toISOString().slice(0, 19) + 'Z');
    await waitStatus(page, 'goese', new RegExp(`^picture ${shown(t, now)} · `));
    await waitStatus(page, 'sst', /^picture of \d{1,2} [A-Z][a-z]{2} · /);
    const times = Object.fromEntries(asked.gibs.map((u) => new URL(u)).map((u) => [u.searchParams.get('LAYERS'), u.searchParams.get('TIME')]));
    assert.strictEqual(times['GOES-East_ABI_GeoColor'], new Date(t).toISOString().slice(0, 19) + 'Z');
    assert.strictEqual(times.GHRSST_L4_MUR_Sea_Surface_Temperature, new Date(t - 86400000).toISOString().slice(0, 10));
    await waitStatus(page, 'quakeday', new RegExp(`^\\d+ shown · ${shown(t, now)} · \\d+ min ago$`));
    await waitStatus(page, 'bigradar', /^now only · \d+ shown$/);
    assert.match(await page.$eval('#tb-at', (o) => o.textContent), new RegExp(`^${shown(t, now)} · \\d+ min ago$`));
    await page.screenshot({ path: path.join(OUT, 'clock-flat-past.png') });

    // A day back: pictures of that day; RainViewer keeps only two hours and says so.
    await page.click('[data-tb="dback"]');
    const day = await page.evaluate(() => VT.flat.page.engine.at);
    assert.strictEqual(day, t - 86400000);
    await waitStatus(page, 'goese', new RegExp(`^picture \\d{1,2} [A-Z][a-z]{2} ${hhmm(day)} · 24 h`));
    await waitStatus(page, 'rain', new RegExp(`^no radar frame at ${shown(day, await pageNow(page))} \\(the radar keeps 2 hours\\)$`));
    // Nothing failed: the clock stands beyond the radar's reach, and the words say so.
    assert.strictEqual(await page.$eval('[data-st="rain"]', (el) => el.className), 'st hint');
    assert.strictEqual(await page.$eval('[data-tb="back"]', (b) => b.disabled), true, 'no 10-minute steps beyond 24 hours');

    // Dragging the slider picks its step of the last 24 hours.
    await page.$eval('#tb-range', (r) => { r.value = '100'; r.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.strictEqual(await page.evaluate(() => VT.flat.page.engine.at), await page.evaluate(() => VT.clock.fromSlot(100, Date.now())));
    await waitStatus(page, 'rain', /^no radar frame at /);

    // Live again: every layer as before.
    await page.click('[data-tb="live"]');
    await waitStatus(page, 'rain', /^updated /);
    await waitStatus(page, 'bigradar', /^\d+ shown$/);
    assert.strictEqual(await page.$eval('#tb-at', (o) => o.textContent), 'Live');
    assert.deepStrictEqual(page.errors, []);
  });

  it('asks the proxy for a past US composite with its time when the Mesonet cannot be reached', async () => {
    const { page } = await open(world, 'flat.html', { store: layers(['nexrad']), failIem: true });
    await waitStatus(page, 'nexrad', /^updated \d\d:\d\d$/);
    const before = await upstreamCount(world, '/cgi-bin/wms/nexrad/n0q-t.cgi');
    const t = await page.evaluate(() => VT.clock.latest(Date.now()) - 6 * 600000);
    await page.evaluate((x) => VT.flat.page.bar.set(x), t);
    await waitStatus(page, 'nexrad', new RegExp(`^radar ${shown(t, await pageNow(page))} · 1 h( \\d+ min)? ago$`));
    assert.strictEqual(await upstreamCount(world, '/cgi-bin/wms/nexrad/n0q-t.cgi'), before + 1);
  });

  it('plays the last two hours twice a second from pictures loaded ahead, newest first and within RainViewer\'s limit, loops, and pauses on the instant', async () => {
    // A second map page with the radar on shares the one budget.
    const other = await open(world, 'globe.html', { store: layers(['rain']) });
    const { page, asked } = await open(world, 'flat.html', { store: layers(['rain', 'term', 'quakeday']) });
    await waitStatus(page, 'rain', /^updated /);
    await waitStatus(other.page, 'rain', /^updated /);
    await page.click('[data-tb="play"]');
    assert.strictEqual(await page.$eval('[data-tb="play"]', (b) => b.getAttribute('aria-label')), 'Pause');
    const span = await page.evaluate(() => VT.clock.playSpan(Date.now()));
    // Play starts over the frames loaded so far, newest first, and says how many are ready.
    assert.ok(await eventually(() => page.evaluate((s) => VT.flat.page.bar.ready(s.at(-1)), span), 120000), 'the newest instant first');
    const partly = await page.$eval('#tb-at', (o) => o.textContent);
    if (!(await page.evaluate((s) => s.every((t) => VT.flat.page.bar.ready(t)), span))) {
      assert.match(partly, / · radar \d+ of 13 frames$/);
      // Every instant play shows, frame by frame, over its next three steps (or until all is loaded).
      const shown = await page.evaluate((s) => new Promise((resolve) => {
        const seen = [];
        let last;
        (function look() {
          const at = VT.flat.page.engine.at;
          if (at !== last) { last = at; seen.push([at, VT.flat.page.bar.ready(at)]); }
          if (seen.length > 3 || s.every((t) => VT.flat.page.bar.ready(t))) return resolve(seen);
          requestAnimationFrame(look);
        })();
      }), span);
      assert.ok(shown.every(([at, ready]) => at === null || ready), `play never steps onto a frame still loading: ${JSON.stringify(shown)}`);
    }
    // (Should the two hours move on by a step meanwhile, play loads the new newest instant too.)
    assert.ok(await eventually(() => page.evaluate(() => VT.clock.playSpan(Date.now()).every((t) => VT.flat.page.bar.ready(t))), 300000),
      'every instant of the two hours loaded');
    const frames = new Set((await rainTilesAsked(world)).map((p) => p.split('/512/')[0]));
    assert.ok(frames.size >= 13, `one RainViewer frame per step: ${frames.size}`);
    const counted = await rainCounted(world);
    assert.strictEqual(counted.refused, 0, 'RainViewer refused nothing');
    assert.ok(busiestWindow(counted.times) <= 100, `busiest minute at RainViewer: ${busiestWindow(counted.times)} requests`);

    // Once loaded, steps go on without a single request, and the loop comes round.
    const seen = [];
    const requests = asked.all.length;
    const loaded = await page.evaluate(() => VT.clock.playSpan(Date.now()));
    assert.ok(await eventually(async () => {
      const at = await page.evaluate(() => VT.flat.page.engine.at);
      if (seen.at(-1) !== at) seen.push(at);
      return seen.length > 14;
    }, 60000), `steps seen: ${seen.length}`);
    // (Unless the two hours moved on meanwhile: then the new newest instant is loaded.)
    const now = await page.evaluate(() => VT.clock.playSpan(Date.now()));
    if (now[0] === loaded[0]) assert.deepStrictEqual(asked.all.slice(requests), [], 'no request during play steps');
    // Loading within the limit takes minutes: the two hours may have moved on by a step
    // meanwhile: play then loops from the new start, and the new newest joins once loaded.
    const starts = [span[0], loaded[0], now[0]];
    for (let i = 1; i < seen.length; i++) {
      const d = seen[i] - seen[i - 1];
      assert.ok(d === STEP || starts.includes(seen[i]), `step ${i}: ${seen[i - 1]} → ${seen[i]}`);
    }
    assert.ok(seen.slice(1).some((t) => starts.includes(t)), 'loops back to the start');
    const pn = await pageNow(page);
    await waitStatus(page, 'rain', new RegExp(`^radar (${[...span, ...now].map((x) => shown(x, pn)).join('|')}) · `));

    await page.click('[data-tb="play"]');
    const paused = await page.evaluate(() => VT.flat.page.engine.at);
    await page.waitForTimeout(1500);
    assert.strictEqual(await page.evaluate(() => VT.flat.page.engine.at), paused, 'pausing keeps the instant');
    assert.ok([...span, ...now].includes(paused));
    assert.ok(await page.$eval('[data-tb="play"]', (b) => !!b.querySelector('svg.ic-play')), 'the play icon is back');
    assert.deepStrictEqual(page.errors, []);
  });

  it('moves by the slider\'s keys, names its instant, and plays and pauses by Space, said once', async () => {
    const { page } = await open(world, 'flat.html', { store: layers(['term']) });
    const bar = () => page.evaluate(() => ({ at: VT.flat.page.engine.at, playing: VT.flat.page.bar.playing(),
      text: document.getElementById('tb-range').getAttribute('aria-valuetext'), said: document.getElementById('tb-said').textContent }));
    await page.focus('#tb-range');
    const latest = await page.evaluate(() => VT.clock.latest(Date.now()));
    const now = await pageNow(page);
    const cases = [['ArrowLeft', latest], ['ArrowLeft', latest - STEP], ['ArrowRight', latest], ['PageDown', latest - 86400000],
      ['PageUp', latest], ['Home', latest - 143 * STEP], ['End', null]];
    for (const [key, want] of cases) {
      await page.keyboard.press(key);
      const got = await bar();
      assert.strictEqual(got.at, want, key);
      assert.strictEqual(got.text, want === null ? 'Live' : shown(want, now), key);
    }
    await page.keyboard.press(' ');
    assert.deepStrictEqual(await bar().then((b) => [b.playing, b.said]), [true, 'Playing the last two hours']);
    await page.waitForFunction(() => VT.flat.page.engine.at !== null, null, { timeout: 60000 });
    await page.keyboard.press(' ');
    const got = await bar();
    assert.strictEqual(got.playing, false);
    assert.strictEqual(got.said, `Paused at ${shown(got.at, await pageNow(page))}`);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'tb-range', 'the focus stays on the slider');
    assert.deepStrictEqual(page.errors, []);
  });

  it('restores layers, opacities, base, view and instant of a shared globe address in a fresh browser, keeping saved choices', async () => {
    const clip = { permissions: ['clipboard-read', 'clipboard-write'] };
    const a = await open(world, 'globe.html', { store: layers([]), context: clip });
    const t = await a.page.evaluate(() => VT.clock.latest(Date.now()) - 5 * 600000);
    await a.page.evaluate((x) => {
      const g = VT.globe;
      g.engine.toggle('term', true);
      g.engine.toggle('quakeday', true);
      g.engine.opacity('term', 0.6);
      g.globe.pointOfView({ lat: 12.5, lng: -33.25, altitude: 1.8 }, 0);
      g.bar.set(x);
    }, t);
    await a.page.selectOption('#base', 'dark');
    const want = `?l=term:0.6,quakeday&b=dark&t=${new Date(t).toISOString().slice(0, 16)}Z#12.5,-33.25,1.8`;
    assert.ok(await eventually(() => a.page.evaluate((w) => location.search + location.hash === w, want)),
      `address: ${await a.page.evaluate(() => location.href)}`);
    await a.page.click('#tb-copy');
    assert.ok(await eventually(async () => (await a.page.evaluate(() => navigator.clipboard.readText())) ===
      world.base + 'globe.html' + want), 'Copy link copies the address');

    const saved = { 'vt.layers.v1': JSON.stringify({ on: ['quakeweek'], op: { rain: 0.3 } }), 'vt.base': 'night' };
    const b = await open(world, 'globe.html', { store: saved, query: want });
    const got = await b.page.evaluate(() => ({ on: VT.globe.engine.state.on, op: VT.globe.engine.state.op,
      base: document.getElementById('base').value, at: VT.globe.engine.at, pov: VT.globe.globe.pointOfView(),
      label: document.getElementById('tb-at').textContent,
      box: document.querySelector('[data-op="term"]').value }));
    assert.deepStrictEqual(got.on, ['term', 'quakeday']);
    assert.deepStrictEqual(got.op, { term: 0.6 });
    assert.strictEqual(got.box, '0.6', 'the opacity slider shows it');
    assert.strictEqual(got.base, 'dark');
    assert.strictEqual(got.at, t);
    const bNow = await pageNow(b.page);
    assert.match(got.label, new RegExp(`^${shown(t, bNow)} · `));
    assert.ok(Math.abs(got.pov.lat - 12.5) < 1e-6 && Math.abs(got.pov.lng + 33.25) < 1e-6 && Math.abs(got.pov.altitude - 1.8) < 1e-6,
      JSON.stringify(got.pov));
    await waitStatus(b.page, 'term', new RegExp(`^sun ${shown(t, bNow)} · `));
    const stored = () => b.page.evaluate(() => [localStorage.getItem('vt.layers.v1'), localStorage.getItem('vt.base')]);
    assert.deepStrictEqual(await stored(), [saved['vt.layers.v1'], 'night'], 'opening the address saves nothing');

    // The user's own change is saved, with what the view shows.
    await b.page.click('[data-id="rain"]');
    assert.deepStrictEqual(JSON.parse((await stored())[0]), { on: ['term', 'quakeday', 'rain'], op: { term: 0.6 } });
    assert.strictEqual((await stored())[1], 'night', 'the base stays until it is chosen');
    await b.page.selectOption('#base', 'marble');
    assert.strictEqual((await stored())[1], 'marble');
    assert.deepStrictEqual(a.page.errors.concat(b.page.errors), []);
  });

  it('keeps the old globe fragments, ignores bad parts, and restores a shared flat map view', async () => {
    const cases = [['#48.85,2.35,1.5', { lat: 48.85, lng: 2.35, altitude: 1.5 }], ['#10,20', { lat: 10, lng: 20, altitude: 0.6 }],
      ['?l=rain,nope&b=moon&t=2001-01-01T00:00Z#95,0', { lat: 38, lng: -40, altitude: 2.4 }]];
    for (const [query, want] of cases) {
      const { page } = await open(world, 'globe.html', { store: layers(['bigradar']), query });
      const got = await page.evaluate(() => ({ pov: VT.globe.globe.pointOfView(), on: VT.globe.engine.state.on,
        base: document.getElementById('base').value, at: VT.globe.engine.at }));
      for (const k of ['lat', 'lng', 'altitude']) assert.ok(Math.abs(got.pov[k] - want[k]) < 1e-6, `${query}: ${JSON.stringify(got.pov)}`);
      assert.deepStrictEqual(got.on, query.startsWith('?') ? ['rain'] : ['bigradar'], query);
      assert.strictEqual(got.base, 'esri');
      assert.strictEqual(got.at, null);
      await page.close();
    }

    const fview = JSON.stringify({ lat0: -90, lon0: 0, rot: 0 });
    const t = Math.floor(clockNow() / STEP) * STEP - 2 * 86400000;
    const query = `?l=goese:0.5&b=dark&t=${new Date(t).toISOString().slice(0, 16)}Z#51.5,-0.125,-30,2.5,0.1,-0.2`;
    const { page } = await open(world, 'flat.html', { store: Object.assign(layers(['rain']), { 'vt.fview': fview, 'vt.fbase': 'esri' }), query });
    const got = await page.evaluate(() => {
      const p = VT.flat.page, F = VT.flat.derive(p.map.V, p.map.W, p.map.H);
      return { V: Object.assign({}, p.map.V), S: F.S, on: p.engine.state.on, op: p.engine.state.op, base: p.state().baseKey, at: p.engine.at };
    });
    assert.deepStrictEqual([got.V.lat0, got.V.lon0, got.V.rot, got.V.k], [51.5, -0.125, -30, 2.5]);
    assert.ok(Math.abs(got.V.tx - 0.1 * got.S) < 1e-9 && Math.abs(got.V.ty + 0.2 * got.S) < 1e-9, 'pan in map units');
    assert.deepStrictEqual([got.on, got.op, got.base, got.at], [['goese'], { goese: 0.5 }, 'dark', t]);
    await waitStatus(page, 'goese', /^picture \d{1,2} [A-Z][a-z]{2} \d\d:\d\d · 2 days ago$/);
    const stored = () => page.evaluate(() => ['vt.fview', 'vt.fbase', 'vt.layers.v1'].map((k) => localStorage.getItem(k)));
    assert.deepStrictEqual(await stored(), [fview, 'esri', JSON.stringify({ on: ['rain'], op: {} })]);
    // Turning the map is the user's change: the view is stored from then on.
    await page.$eval('#rot', (r) => { r.value = '15'; r.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.deepStrictEqual(JSON.parse((await stored())[0]), { lat0: 51.5, lon0: -0.125, rot: 15 });
    assert.deepStrictEqual(page.errors, []);
  });
});
