// Both map views by keyboard (and the bell atlas's skip link). The first Tab stops are a
// "Skip to the map" link and a "Skip to the map tools" link that show while focused and
// put the focus there without touching the address. On the map the arrow keys turn the
// globe or pan the flat map, + and − zoom. The Tab stop after the map walks every marker
// on screen, one layer after another, with a ring on the marker reached; Enter opens its
// card and closing the card comes back to the same marker; past the last marker, or on
// Escape, the focus goes on to the page's next control.
'use strict';
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { startWorld, eventually, ROOT } = require('./harness');
const { openGlobe, waitStatus } = require('./globe-page');
const { openFlat, pixelXY } = require('./flat-world');

const OUT = path.join(ROOT, 'tests', 'out');
const VIEWPORT = { width: 1000, height: 800 };
const STORE = { 'vt.layers.v1': JSON.stringify({ on: ['quakeday', 'bigradar'], op: {} }) };

// Per view: how to open it, what its state is, which way each key moves which part of it,
// and the markers on screen as {name, layer, x, y, lat, lng, color} (x, y in the view).
const VIEWS = {
  globe: {
    open: async (world) => (await openGlobe(world, { store: STORE, viewport: VIEWPORT })).page,
    state: (page) => page.evaluate(() => VT.globe.globe.pointOfView()),
    keys: [['ArrowRight', 'lng', 1], ['ArrowLeft', 'lng', -1], ['ArrowUp', 'lat', 1], ['ArrowDown', 'lat', -1],
      ['+', 'altitude', -1], ['-', 'altitude', 1]],
    markers: (page) => page.evaluate(() => VT.globe.markers.onScreen().flatMap((g) => g.items.map(([x, y, d]) => ({
      name: d.name, layer: VT.byId[g.id].name, x, y, lat: d.lat, lng: d.lng })))),
  },
  'flat map': {
    open: async (world) => (await openFlat(world, { store: STORE, viewport: VIEWPORT })).page,
    state: (page) => page.evaluate(() => Object.assign({}, VT.flat.page.map.V)),
    keys: [['ArrowRight', 'tx', -1], ['ArrowLeft', 'tx', 1], ['ArrowUp', 'ty', 1], ['ArrowDown', 'ty', -1],
      ['+', 'k', 1], ['-', 'k', -1]],
    markers: (page) => page.evaluate(() => {
      const p = VT.flat.page, out = [];
      p.pts.forEach((list, id) => {
        const F = VT.flat.derive(p.map.V, p.map.W, p.map.H);
        for (const d of list) {
          const s = VT.flat.fwd(F, d.lng, d.lat);
          if (s && s[0] >= 0 && s[1] >= 0 && s[0] <= p.map.W && s[1] <= p.map.H) out.push({ name: d.name, layer: VT.byId[id].name, x: s[0], y: s[1], color: d.color });
        }
      });
      return out;
    }),
  },
};

const active = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return { tag: el.tagName, id: el.id, cls: String(el.className), text: el.textContent, label: el.getAttribute('aria-label'),
    left: parseFloat(el.style.left), top: parseFloat(el.style.top) };
});
const onStop = (page) => page.evaluate(() => document.activeElement.classList.contains('mk'));
// "name · layer, n of N"
const readLabel = (label) => {
  const m = /^(.*) · (.*), (\d+) of (\d+)$/.exec(label || '');
  return m && { name: m[1], layer: m[2], n: Number(m[3]), of: Number(m[4]) };
};
const hex = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));

describe('map views by keyboard', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('the bell atlas: the skip link reaches its map, which the arrow keys pan and + zooms', async () => {
    const page = await world.page({ viewport: VIEWPORT });
    await page.goto(world.base + 'bells.html');
    await page.waitForFunction(() => !/Loading/.test(document.getElementById('bstat').textContent));
    const address = page.url();
    await page.keyboard.press('Tab');
    assert.strictEqual((await active(page)).text, 'Skip to the map');
    await page.keyboard.press('Enter');
    assert.strictEqual((await active(page)).id, 'bmap');
    assert.strictEqual(page.url(), address);
    const at = () => page.evaluate(() => { const m = VT.atlas.page.map; return { lng: m.getCenter().lng, z: m.getZoom() }; });
    const from = await at();
    await page.keyboard.press('ArrowRight');
    assert.ok(await eventually(async () => (await at()).lng > from.lng), 'panned east');
    await page.keyboard.press('+');
    assert.ok(await eventually(async () => (await at()).z === from.z + 1), 'zoomed in');
    assert.deepStrictEqual(page.errors, []);
  });

  for (const [name, view] of Object.entries(VIEWS)) {
    it(`the ${name}: the skip links reach the map and its tools; the map's keys turn or pan and zoom it`, async () => {
      const page = await view.open(world);
      const address = page.url();
      for (const box of await Promise.all((await page.locator('a.skip').all()).map((l) => l.boundingBox()))) {
        assert.ok(box.y + 40 <= 0, 'the skip links stay out of sight unfocused');
      }
      await page.keyboard.press('Tab');
      const skip = await active(page);
      assert.deepStrictEqual([skip.tag, skip.text], ['A', 'Skip to the map']);
      const box = await page.locator('a.skip >> nth=0').boundingBox();
      assert.ok(box.y >= 0 && box.x >= 0 && box.height >= 30, `focused, it shows: ${JSON.stringify(box)}`);
      // The next stop skips to the tool row.
      await page.keyboard.press('Tab');
      assert.deepStrictEqual([(await active(page)).text, (await page.locator('a.skip >> nth=1').boundingBox()).y >= 0], ['Skip to the map tools', true]);
      await page.keyboard.press('Enter');
      assert.strictEqual((await active(page)).id, 'lpbtn');
      await page.focus('a.skip >> nth=0');
      await page.keyboard.press('Enter');
      assert.strictEqual((await active(page)).id, 'view');
      assert.strictEqual(page.url(), address, 'the address stays as it was');
      assert.strictEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'solid');

      for (const [key, field, sign] of view.keys) {
        const from = (await view.state(page))[field];
        await page.keyboard.press(key);
        const moved = await eventually(async () => Math.sign((await view.state(page))[field] - from) === sign);
        assert.ok(moved, `${key} moves ${field} ${sign > 0 ? 'up' : 'down'} from ${from}: now ${(await view.state(page))[field]}`);
      }
      assert.deepStrictEqual(page.errors, []);
    });

    it(`the ${name}: Tab walks every marker on screen layer by layer, Enter opens its card`, async () => {
      const page = await view.open(world);
      for (const id of ['quakeday', 'bigradar']) await waitStatus(page, id, /shown/);
      // The markers drawn, once the marker layer has taken both layers.
      let shown = [];
      await eventually(async () => { shown = await view.markers(page); return new Set(shown.map((m) => m.layer)).size === 2; });
      assert.ok(shown.length > 2, `markers on screen: ${shown.length}`);
      const order = await page.evaluate(() => VT.LAYERS.filter((l) => ['quakeday', 'bigradar'].includes(l.id)).map((l) => l.name));

      await page.focus('#view');
      const walked = [];
      for (let i = 0; i <= shown.length; i++) {
        await page.keyboard.press('Tab');
        if (!(await onStop(page))) break;
        const a = await active(page);
        walked.push({ ...readLabel(a.label), text: a.text, x: a.left, y: a.top });
      }
      assert.ok(!(await onStop(page)), 'past the last marker the focus goes on');
      assert.deepStrictEqual(walked.map((w) => w.n), shown.map((_, i) => i + 1), 'every marker once, counted');
      assert.ok(walked.every((w) => w.of === shown.length && w.text === w.name));
      assert.deepStrictEqual(walked.map((w) => w.name).sort(), shown.map((m) => m.name).sort(), 'the markers on screen');
      // Layer by layer, in the catalog's order.
      assert.deepStrictEqual(walked.map((w) => w.layer).filter((l, i, all) => l !== all[i - 1]), order);
      // The ring stands on the marker it names.
      for (const w of walked) {
        const m = shown.find((s) => s.name === w.name && Math.hypot(s.x - w.x, s.y - w.y) < 1.5);
        assert.ok(m, `${w.name} ringed at ${w.x}, ${w.y}`);
      }
      if (name === 'flat map') {
        const first = shown.find((m) => m.name === walked[0].name);
        const px = await pixelXY(page, walked[0].x, walked[0].y);
        assert.ok(hex(first.color).every((v, i) => Math.abs(v - px[i]) <= 8), `the marker's colour ${first.color} under the ring: ${px}`);
      } else {
        const off = await page.evaluate((w) => {
          const p = VT.globe.globe.getScreenCoords(w.lat, w.lng, 0);
          return Math.hypot(p.x - w.x, p.y - w.y);
        }, { ...shown.find((m) => m.name === walked[0].name), x: walked[0].x, y: walked[0].y });
        assert.ok(off < 3, `the ring ${off} px from where the globe draws the place`);
      }

      // Back in with Shift+Tab: the last marker; Enter opens its card, Escape comes back to it.
      await page.keyboard.press('Shift+Tab');
      const last = readLabel((await active(page)).label);
      assert.deepStrictEqual([last.n, last.of], [shown.length, shown.length]);
      await page.keyboard.press('Shift+Tab');
      const one = readLabel((await active(page)).label);
      assert.strictEqual(one.n, shown.length - 1);
      await page.keyboard.press('Enter');
      await page.waitForSelector('#card:not([hidden])');
      assert.strictEqual(await page.getAttribute('#card', 'aria-label'), one.name);
      await page.screenshot({ path: path.join(OUT, `keyboard-${name.replace(' ', '-')}-card.png`) });
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.isHidden('#card'), true);
      assert.deepStrictEqual(readLabel((await active(page)).label), one, 'the walk goes on from the same marker');
      await page.keyboard.press('Tab');
      assert.strictEqual(readLabel((await active(page)).label).n, shown.length);

      // Escape leaves the walk for the control after it.
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Escape');
      assert.ok(!(await onStop(page)));
      assert.strictEqual(await page.evaluate(() => !!(document.querySelector('.mk').compareDocumentPosition(document.activeElement) & 4)), true,
        `the focus after the walk: ${JSON.stringify(await active(page))}`);
      assert.deepStrictEqual(page.errors, []);
    });
  }
});
