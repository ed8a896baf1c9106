'use strict';
// Play's options and the past in words, in Chromium against the host test build on
// the pinned clock (see clock-world): what the radar, the quakes and the city
// lights say a day and more than a week back; speed and span in the shared address
// and cut short by the radar's two hours; the bar's layout at desktop and phone
// sizes (screenshots in tests/out); and "Save video", its WebM read back and
// decoded in the browser.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, eventually, ROOT } = require('./harness');
const { open, control, clockNow, upstreamCount, STEP } = require('./clock-world');
const { openGlobe } = require('./globe-page');
const { readWebm } = require('./webm-read');

const OUT = path.join(ROOT, 'tests', 'out');
const DAY = 86400000;
const WEEK_FEED = '/earthquakes/feed/v1.0/summary/all_week.geojson';

const layers = (on, op = {}) => ({ 'vt.layers.v1': JSON.stringify({ on, op }) });
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
// An instant as the status lines write it in UTC, a day or more back: its date first.
const dated = (t) => `${new Date(t).getUTCDate()} ${MONTHS[new Date(t).getUTCMonth()]} ${new Date(t).toISOString().slice(11, 16)}`;

async function line(page, id, re) {
  await page.waitForFunction(([i, src]) => {
    const el = document.querySelector(`[data-st="${i}"]`);
    return el && new RegExp(src).test(el.textContent);
  }, [id, re.source], { timeout: 60000 }).catch(() => {});
  return page.$eval(`[data-st="${id}"]`, (el) => [el.textContent, el.className]);
}

// The fixture's week feed with quakes at the given instants.
function weekFeed(world, times) {
  const body = JSON.stringify({ type: 'FeatureCollection', features: times.map((t, i) => ({ type: 'Feature', id: `q${i}`,
    properties: { mag: 3 + i, place: `Fixture ${i}`, time: t, url: '' }, geometry: { type: 'Point', coordinates: [10 * i, 5, 10] } })) });
  return control(world, `mode?path=${WEEK_FEED}&type=application/json&body=${encodeURIComponent(body)}`);
}

const bar = (page) => page.evaluate(() => {
  const p = (VT.flat && VT.flat.page) || VT.globe;
  return { at: p.engine.at, speed: p.bar.speed(), span: p.bar.span(), n: p.bar.instants().length,
    button: document.querySelector('[data-tb="opts"]').textContent, address: location.search,
    spans: [...document.querySelectorAll('#tb-span option')].map((o) => o.value + (o.disabled ? ' off' : '')),
    note: document.getElementById('tb-keeps').hidden ? null : document.getElementById('tb-keeps').textContent };
});

describe('the time bar\'s options and the past in words', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('says what the radar, the quakes and the city lights hold a day and more than a week back', async () => {
    const pinned = clockNow();
    await weekFeed(world, [pinned - 25 * 3600000, pinned - 30 * 3600000, pinned - 3 * DAY]);
    const { page } = await open(world, 'flat.html', { store: layers(['rain', 'quakeday', 'night']) });
    assert.deepStrictEqual(await line(page, 'night', /^yearly composite$/), ['yearly composite', 'st ok'], 'live');
    const asked = await upstreamCount(world, WEEK_FEED);

    await page.click('[data-tb="dback"]');
    const day = await page.evaluate(() => VT.flat.page.engine.at);
    assert.deepStrictEqual(await line(page, 'rain', /^no radar frame/),
      [`no radar frame at ${dated(day)} (the radar keeps 2 hours)`, 'st hint']);
    // The 24-hour feed has nothing a day back: the week feed is read, and its quakes of that day shown.
    assert.deepStrictEqual(await line(page, 'quakeday', /^2 shown/), [`2 shown · ${dated(day)} · 24 h ago`, 'st ok']);
    assert.strictEqual(await upstreamCount(world, WEEK_FEED), asked + 1, 'the week feed, once');
    assert.deepStrictEqual(await line(page, 'night', /composite/), ['yearly composite', 'st ok'], 'the same at any instant');
    assert.strictEqual(await page.$eval('#tb-at', (o) => o.firstChild.textContent), dated(day));

    // Beyond the week feed: a hint, not a green "0 shown".
    for (let i = 0; i < 7; i++) await page.click('[data-tb="dback"]');
    assert.strictEqual(await page.evaluate(() => VT.flat.page.engine.at), day - 7 * DAY);
    assert.deepStrictEqual(await line(page, 'quakeday', /^quakes go back/), ['quakes go back 7 days', 'st hint']);
    await page.screenshot({ path: path.join(OUT, 'clock-past-words.png') });
    assert.deepStrictEqual(page.errors, []);
  });

  it('keeps speed and span in the shared address, and plays no longer span than the radar keeps, saying why', async () => {
    const { page } = await open(world, 'flat.html', { store: layers(['goese']), query: '?l=goese&speed=2&span=6' });
    assert.deepStrictEqual(await bar(page), { at: null, speed: 2, span: 6, n: 37, button: '2x · 6 h',
      address: '?l=goese&b=marble&speed=2&span=6', spans: ['2', '6', '24'], note: null });

    await page.click('[data-tb="opts"]');
    await page.selectOption('#tb-speed', '0.5');
    await page.selectOption('#tb-span', '24');
    assert.ok(await eventually(() => page.evaluate(() => location.search === '?l=goese&b=marble&speed=0.5&span=24')),
      `address: ${(await bar(page)).address}`);
    await page.keyboard.press('Escape');
    assert.strictEqual(await page.$eval('#tb-opts', (o) => o.hidden), true, 'Escape closes the options');

    // The address opened in a fresh browser gives the same choices; with the radar on they are kept
    // but play loops over its two hours, and the options say why.
    const shared = await page.evaluate(() => location.search);
    const b = await open(world, 'flat.html', { store: layers([]), query: shared.replace('l=goese', 'l=goese,rain') });
    assert.deepStrictEqual(await bar(b.page), { at: null, speed: 0.5, span: 24, n: 13, button: '0.5x · 2 h',
      address: '?l=goese,rain&b=marble&speed=0.5&span=24', spans: ['2', '6 off', '24 off'],
      note: 'RainViewer keeps 2 hours of radar; play loops over 2 h' });
    assert.strictEqual(await b.page.$eval('[data-tb="play"]', (x) => x.getAttribute('aria-label')), 'Play the last two hours');
    await b.page.click('[data-tb="opts"]');
    await b.page.screenshot({ path: path.join(OUT, 'clock-options-radar.png') });
    await b.page.click(`[data-id="rain"]`);
    assert.ok(await eventually(async () => (await bar(b.page)).button === '0.5x · 24 h'), 'the radar off: 24 hours');
    assert.deepStrictEqual(page.errors.concat(b.page.errors), []);
  });

  it('cross-fades the radar from one frame to the next when the setting is on, and not when it is off', async () => {
    const { page } = await open(world, 'flat.html', { store: { ...layers(['rain']), 'vt.fade': '1' } });
    await line(page, 'rain', /^updated /);
    assert.strictEqual(await page.$eval('#tb-fade', (b) => b.checked), true, 'the setting as kept');
    // What the map is given for the radar: the frame the radar loaded, or another picture (a blend).
    await page.evaluate(() => {
      const view = VT.flat.page.view, raster = view.raster;
      window.given = [];
      view.raster = function (id, canvas, op) {
        const d = VT.flat.page.engine.data.rain;
        if (id === 'rain') window.given.push(((d.frame || d.canvas) === canvas ? 'frame' : 'blend'));
        return raster.call(this, id, canvas, op);
      };
    });
    const latest = await page.evaluate(() => VT.clock.latest(Date.now()));
    const stepTo = async (t) => {
      await page.evaluate((x) => { window.given = []; VT.flat.page.bar.set(x); }, t);
      assert.ok(await eventually(() => page.evaluate((x) => VT.flat.page.engine.data.rain && VT.flat.page.engine.data.rain.at === x &&
        window.given.length && window.given.at(-1).endsWith('frame'), t)), `radar at ${t}`);
      return page.evaluate(() => window.given);
    };
    await stepTo(latest - STEP);
    const faded = await stepTo(latest - 2 * STEP);
    assert.strictEqual(faded.length, 3, `two blends, then the frame: ${faded}`);
    assert.deepStrictEqual(faded, ['blend', 'blend', 'frame']);
    await page.click('[data-tb="opts"]');
    await page.click('#tb-fade');
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('vt.fade')), '0');
    assert.deepStrictEqual(await stepTo(latest - 3 * STEP), ['frame'], 'off: the frame alone');
    assert.deepStrictEqual(page.errors, []);
  });

  it('lays the bar out so that nothing runs under another part, with the day steps and one "Live" on a phone', async () => {
    const sizes = [['desktop', { width: 1600, height: 900 }, {}], ['laptop', { width: 1024, height: 700 }, {}],
      ['phone', { width: 390, height: 844 }, { isMobile: true, hasTouch: true }]];
    for (const [name, viewport, extra] of sizes) {
      const { page } = await open(world, 'flat.html', { store: layers(['rain', 'goese']), context: { viewport, ...extra } });
      const boxes = () => page.evaluate(() => {
        const box = (el) => { const r = el.getBoundingClientRect(); return r.width && getComputedStyle(el).display !== 'none'
          ? { l: r.left, r: r.right, t: r.top, b: r.bottom } : null; };
        const parts = ['[data-tb="live"]', '[data-tb="play"]', '[data-tb="dback"]', '[data-tb="back"]', '#tb-range',
          '[data-tb="fwd"]', '[data-tb="dfwd"]', '#tb-at', '[data-tb="opts"]', '#tb-copy'];
        const label = document.getElementById('tb-at');
        return { parts: parts.map((s) => [s, box(document.querySelector(s))]), width: innerWidth,
          label: { scroll: label.scrollWidth, client: label.clientWidth },
          lives: [...document.querySelectorAll('#tbar *')].filter((el) => box(el) && el.childElementCount === 0 &&
            el.textContent.trim() === 'Live').length };
      });
      const overlaps = (got) => {
        const shown = got.parts.filter(([, b]) => b);
        const out = [];
        for (let i = 0; i < shown.length; i++) for (let j = i + 1; j < shown.length; j++) {
          const [a, p] = shown[i], [c, q] = shown[j];
          if (p.l < q.r - 0.5 && q.l < p.r - 0.5 && p.t < q.b - 0.5 && q.t < p.b - 0.5) out.push(`${a} / ${c}`);
        }
        return out;
      };
      const live = await boxes();
      // On a phone the Live button says it; on wider screens the instant beside the slider says it too.
      assert.strictEqual(live.lives, name === 'phone' ? 1 : 2, `${name}: "Live" shown`);
      // The longest label: a month back, with the age, while play counts its frames.
      await page.evaluate(() => VT.flat.page.bar.set(VT.clock.latest(Date.now()) - 29 * 86400000 - 3 * 600000));
      await page.waitForTimeout(300);
      const past = await boxes();
      await page.screenshot({ path: path.join(OUT, `clock-bar-${name}.png`) });
      for (const got of [live, past]) {
        assert.deepStrictEqual(overlaps(got), [], `${name}: ${JSON.stringify(got.parts)}`);
        assert.ok(got.parts.every(([, b]) => !b || (b.l >= 0 && b.r <= got.width)), `${name}: within the screen`);
        assert.ok(got.label.scroll <= got.label.client + 1, `${name}: the label is not cut (${got.label.scroll} > ${got.label.client})`);
      }
      const shown = Object.fromEntries(past.parts.map(([s, b]) => [s, !!b]));
      assert.ok(shown['[data-tb="dback"]'] && shown['[data-tb="dfwd"]'], `${name}: the day steps`);
      assert.ok(shown['#tb-at'], `${name}: the instant`);
      // The day steps work from where they are.
      const at = await page.evaluate(() => VT.flat.page.engine.at);
      await page.click('[data-tb="dfwd"]');
      assert.strictEqual(await page.evaluate(() => VT.flat.page.engine.at), at + DAY, `${name}: a day forward`);
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    }
  });
});

describe('"Save video"', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  // Record the loop on a page and read the WebM back: its frames, and what the browser decodes of them.
  async function saved(page, handle) {
    await page.click('[data-tb="opts"]');
    assert.strictEqual(await page.$eval('#tb-video', (b) => b.hidden), false, 'offered where MediaRecorder is');
    await page.click('#tb-video');
    assert.ok(await eventually(() => page.evaluate((h) => !!eval(h).video.last(), handle), 240000), 'the video is saved');
    const got = await page.evaluate(async (h) => {
      const blob = eval(h).video.last();
      return { type: blob.type, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
    }, handle);
    const webm = readWebm(got.bytes);
    // Each frame's size; of the first, the middle of the picture and how much of its
    // bottom-left corner is bright (the corner's text).
    const decoded = await page.evaluate(async ({ codec, frames }) => {
      const out = [];
      const look = (f) => {
        const c = document.createElement('canvas');
        c.width = f.displayWidth; c.height = f.displayHeight;
        const g = c.getContext('2d');
        g.drawImage(f, 0, 0);
        const mid = Array.from(g.getImageData(c.width / 2, c.height / 2, 1, 1).data);
        const corner = g.getImageData(0, c.height - 80, 400, 80).data;
        let bright = 0;
        for (let i = 0; i < corner.length; i += 4) if (corner[i] > 200 && corner[i + 1] > 200 && corner[i + 2] > 200) bright++;
        return { mid, bright };
      };
      const dec = new VideoDecoder({ error: (e) => out.push(String(e)), output: (f) => {
        out.push(out.length ? [f.visibleRect.width, f.visibleRect.height] : [f.visibleRect.width, f.visibleRect.height, look(f)]);
        f.close();
      } });
      dec.configure({ codec: codec === 'V_VP9' ? 'vp09.00.10.08' : 'vp8' });
      frames.forEach((f) => dec.decode(new EncodedVideoChunk({ type: f.key ? 'key' : 'delta', timestamp: f.ms * 1000, data: new Uint8Array(f.data) })));
      await dec.flush();
      return out;
    }, { codec: webm.codec, frames: webm.frames.map((f) => ({ ms: f.ms, key: f.key, data: Array.from(f.data) })) });
    return { type: got.type, webm, decoded };
  }

  it('records the flat map\'s loop, one frame a step at the speed chosen, at its canvas size, with the instant in a corner', async () => {
    const { page } = await open(world, 'flat.html', { store: layers(['term']), query: '?l=term&speed=4',
      context: { viewport: { width: 900, height: 700 } } });
    await line(page, 'term', /^updated now$/);
    const size = await page.$eval('#flat', (c) => [c.width, c.height]);
    const { type, webm, decoded } = await saved(page, 'VT.flat.page');
    assert.match(type, /^video\/webm/);
    assert.match(webm.codec, /^V_VP[89]$/);
    assert.deepStrictEqual([webm.width, webm.height], size, 'the canvas size');
    assert.strictEqual(webm.frames.length, 13, 'one frame for each instant of the two hours');
    assert.strictEqual(decoded.length, 13, `decoded: ${JSON.stringify(decoded.slice(0, 3))}`);
    assert.ok(decoded.every((d) => d[0] === size[0] && d[1] === size[1]), JSON.stringify(decoded[0]));
    const { mid, bright } = decoded[0][2];
    assert.ok(mid[0] + mid[1] + mid[2] > 40, `the map in the middle: ${mid}`);
    assert.ok(bright > 100, `the corner's text: ${bright} bright pixels`);
    // Each frame lasts its step at 4x (125 ms), however long the step took to load and draw.
    const gaps = webm.frames.slice(1).map((f, i) => f.ms - webm.frames[i].ms);
    assert.ok(gaps.every((g) => g >= 100), `gaps: ${gaps}`);
    assert.strictEqual(await page.evaluate(() => VT.flat.page.engine.at), null, 'the clock back where it was');
    assert.strictEqual(await page.$eval('#tb-video', (b) => b.textContent), 'Save video');
    assert.deepStrictEqual(page.errors, []);
  });

  it('records the globe at the view\'s own size, and blends radar frames by weight for the cross-fade', async () => {
    // (On the real clock: the globe's own animation does not run on a pinned one. What is
    // recorded does not depend on the time of day.)
    const { page } = await openGlobe(world, { hash: '?l=term&speed=4', viewport: { width: 640, height: 480 } });
    await line(page, 'term', /^updated now$/);
    const size = await page.evaluate(() => { const c = VT.globe.globe.renderer().domElement; return [c.width, c.height]; });
    const { webm, decoded } = await saved(page, 'VT.globe');
    assert.deepStrictEqual([webm.width, webm.height], size);
    assert.strictEqual(webm.frames.length, 13);
    assert.strictEqual(decoded.length, 13);
    assert.ok(decoded.every((d) => d[0] === size[0] && d[1] === size[1]));
    const { mid, bright } = decoded[0][2];
    assert.ok(mid[0] + mid[1] + mid[2] > 40, `the globe in the middle, rendered for the frame: ${mid}`);
    assert.ok(bright > 100, `the corner's text: ${bright} bright pixels`);

    // Half way between an opaque red and an opaque blue frame is opaque purple; half way to
    // nothing is red at half its opacity.
    const px = await page.evaluate(() => {
      const solid = (c) => { const k = document.createElement('canvas'); k.width = k.height = 2; const g = k.getContext('2d');
        if (c) { g.fillStyle = c; g.fillRect(0, 0, 2, 2); } return k; };
      const pick = (k) => Array.from(k.getContext('2d').getImageData(0, 0, 1, 1).data);
      return [pick(VT.crossFade.blend(solid(), solid('#ff0000'), solid('#0000ff'), 0.5)),
        pick(VT.crossFade.blend(solid(), solid('#ff0000'), solid(), 0.5))];
    });
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);
    assert.ok(near(px[0], [128, 0, 128, 255]), `red to blue: ${px[0]}`);
    assert.ok(near(px[1], [255, 0, 0, 128]), `red to nothing: ${px[1]}`);
    assert.deepStrictEqual(page.errors, []);
  });

  it('is not offered where the browser has no MediaRecorder', async () => {
    const page = await world.page();
    await page.addInitScript(() => { delete window.MediaRecorder; });
    await page.context().clock.setFixedTime(clockNow());
    await page.goto(world.base + 'flat.html?l=term');
    await page.waitForFunction(() => !!(window.VT && VT.flat && VT.flat.page));
    assert.strictEqual(await page.$eval('#tb-video', (b) => b.hidden), true);
    assert.strictEqual(await page.evaluate(() => VT.flat.page.video), null);
  });
});
