// On a phone (390 × 844, touch, device scale 3) nothing traps or hides the user: the wall's
// full-screen view, the page's own or the browser's, has a close control and leaves on
// Escape, the map tool rows keep to one row with the rest behind "More tools", the feed
// menu and floating windows stay on screen and clear of the tool row, windows have
// finger-sized controls, the feed menu leaves the globe drawn, and the bell card is a
// sheet under the atlas's map with its actions in sight. Controls are pressed with real taps.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, eventually, ROOT } = require('./harness');
const { openGlobe, pixelsAround, NONE } = require('./globe-page');
const { png } = require('../fixture/web/flat/pictures');
const { openWall } = require('./feeds-routes');
const { PHONE, noFullscreen, rect, inViewport, free } = require('./phone');

const OUT = path.join(ROOT, 'tests', 'out');
// A bell tower's picture taller than wide.
const PORTRAIT = png(48, 64, (x, y) => [120, 90 + y, 60, 255]);
const shot = (page, name) => page.screenshot({ path: path.join(OUT, name) });

async function openMap(world, file, init) {
  const page = await world.page(PHONE);
  if (init) await page.addInitScript(init);
  await page.goto(world.base + file);
  await page.waitForFunction(() => !!(window.VT && VT.view));
  return page;
}

// Tops of the tool row's controls that show (one row: one top).
const rowTops = (page) => page.evaluate(() => {
  const items = [...document.querySelectorAll('.tools > *, .tools > .tools-more > *')]
    .filter((el) => el.getClientRects().length && getComputedStyle(el).display !== 'contents');
  return [...new Set(items.map((el) => Math.round(el.getBoundingClientRect().top)))];
});

describe('phone traps', () => {
  let world;
  before(async () => { world = await startWorld(); fs.mkdirSync(OUT, { recursive: true }); });
  after(async () => { if (world) await world.close(); });
  // A failed test leaves no page drawing behind it.
  const done = () => world.closePages();

  // Where element full screen is missing (as on an iPhone) the page lays the view over
  // itself; where it is there (Android) only the view shows: a close control in both.
  for (const [kind, init] of [['the page\'s own', noFullscreen], ['the browser\'s', null]]) {
    it(`the wall: a card in ${kind} full screen has a close control on top; it and Escape leave`, async () => {
      const { page } = await openWall(world, { ...PHONE, init: init || undefined });
      try {
        const card = '#wall article.feed:has(.feed-a [data-a="fs"])';
        const fsBtn = `${card} [data-a="fs"]`;
        const inFs = () => page.evaluate(() => !!(document.fullscreenElement || document.querySelector('.pseudo-fs')));
        await page.locator(card).first().scrollIntoViewIfNeeded();
        await page.tap(fsBtn);
        await page.waitForSelector('.fs-x');
        const view = await rect(page, `${card} .feed-v`);
        assert.deepStrictEqual([view.left, view.top, view.width, view.height], [0, 0, 390, 844]);
        const x = await rect(page, '.fs-x');
        assert.ok(inViewport(x) && x.width >= 44 && x.height >= 44, JSON.stringify(x));
        assert.strictEqual(await free(page, '.fs-x'), true, 'nothing lies over the close control');
        await shot(page, `phone-wall-fullscreen${init ? '' : '-browser'}.png`);
        await page.tap('.fs-x');
        await page.waitForFunction(() => !document.fullscreenElement && !document.querySelector('.pseudo-fs, .fs-x'));
        assert.strictEqual(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), fsBtn), true);

        // Again, and out with Escape: the focus goes back to the card's full-screen button.
        await page.tap(fsBtn);
        await page.waitForSelector('.fs-x');
        assert.strictEqual(await inFs(), true);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !document.fullscreenElement && !document.querySelector('.pseudo-fs, .fs-x'));
        assert.strictEqual(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), fsBtn), true);
        assert.deepStrictEqual(page.errors, []);
      } finally { await done(); }
    });
  }

  it('the globe: one tool row, the feed menu and two windows on screen below it, its own full screen leaves', async () => {
    const page = await openMap(world, 'globe.html', noFullscreen);
    try {
      assert.strictEqual((await rowTops(page)).length, 1, 'one row of tools');
      const row = await rect(page, '.tools');
      assert.ok(inViewport(row) && row.height < 60, JSON.stringify(row));
      assert.strictEqual(await page.isHidden('#pin'), true, 'the rest waits behind More tools');

      await page.tap('#tmbtn');
      assert.strictEqual(await page.getAttribute('#tmbtn', 'aria-expanded'), 'true');
      assert.ok(inViewport(await rect(page, '#tmore')));
      await shot(page, 'phone-globe-tools.png');
      await page.tap('#pin');
      await page.waitForSelector('.fmenu');
      assert.strictEqual(await page.isHidden('#tmore'), true, 'the tool menu folds away');
      const menu = await rect(page, '.fmenu');
      assert.ok(inViewport(menu), `feed menu ${JSON.stringify(menu)}`);
      assert.ok(inViewport(await rect(page, '.fmenu input')), 'its search field shows whole');
      await page.tap('.fmenu [data-f]:nth-child(1)');
      await page.tap('#tmbtn');
      await page.tap('#pin');
      await page.tap('.fmenu [data-f]:nth-child(2)');
      const wins = await page.evaluate(() => [...document.querySelectorAll('.fw')].map((w) => {
        const r = w.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }));
      assert.strictEqual(wins.length, 2);
      const tools = await rect(page, '.tools');
      for (const w of wins) {
        assert.ok(inViewport(w), `window ${JSON.stringify(w)}`);
        assert.ok(w.top >= tools.bottom, `window ${JSON.stringify(w)} below the tool row ${tools.bottom}`);
      }
      for (const sel of ['#lpbtn', '#tmbtn', '#find input']) assert.strictEqual(await free(page, sel), true, sel);
      // Each window's controls are finger-sized.
      const small = await page.evaluate(() => [...document.querySelectorAll('.fw-bar button, .fw-bar a')]
        .map((b) => b.getBoundingClientRect()).filter((r) => r.width < 44 || r.height < 44).map((r) => [r.width, r.height]));
      assert.deepStrictEqual(small, []);
      await shot(page, 'phone-globe-windows.png');
      await page.tap('.fw >> nth=1 >> [data-a="x"]');
      await page.tap('.fw >> [data-a="x"]');

      // The page's own full screen, from the control in the tool menu: a close control shows.
      await page.tap('#tmbtn');
      await page.tap('#fs');
      await page.waitForSelector('html.pseudo-fs');
      assert.strictEqual(await free(page, '.fs-x'), true);
      await page.tap('.fs-x');
      assert.strictEqual(await page.locator('.pseudo-fs, .fs-x').count(), 0);
      await page.tap('#tmbtn');
      await page.tap('#fs');
      await page.waitForSelector('html.pseudo-fs');
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.locator('.pseudo-fs, .fs-x').count(), 0);
      // The full-screen control is folded away again: the focus goes to the menu's button.
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'tmbtn');
      assert.deepStrictEqual(page.errors, []);
    } finally { await done(); }
  });

  it('the flat map: one tool row; the layer panel opens under it and its closed state is told', async () => {
    const page = await openMap(world, 'flat.html');
    try {
      assert.strictEqual((await rowTops(page)).length, 1, 'one row of tools');
      assert.strictEqual(await page.getAttribute('#lpbtn', 'aria-expanded'), 'false');
      await page.tap('#lpbtn');
      assert.strictEqual(await page.getAttribute('#lpbtn', 'aria-expanded'), 'true');
      await page.waitForFunction(() => !document.getElementById('lp').getAnimations().length);
      const lp = await rect(page, '#lp');
      assert.ok(lp.top >= (await rect(page, '.tools')).bottom && inViewport(lp), JSON.stringify(lp));
      await page.tap('#tmbtn');
      const more = await rect(page, '#tmore');
      assert.ok(inViewport(more), JSON.stringify(more));
      // Each folded control shows its name beside its icon.
      assert.match(await page.evaluate(() => getComputedStyle(document.getElementById('home'), '::after').content), /Whole world/);
      await shot(page, 'phone-flat-tools.png');
      await page.tap('#home');
      assert.strictEqual(await page.isHidden('#tmore'), true);
      assert.deepStrictEqual(page.errors, []);
    } finally { await done(); }
  });

  it('the globe: the feed menu leaves the globe drawn and brings up no on-screen keyboard', async () => {
    const { page } = await openGlobe(world, { store: NONE, viewport: PHONE.viewport, context: PHONE.context });
    try {
      // The fixture's blue tiles at the middle of the view, once they have come in.
      const box = await rect(page, '#view');
      const mid = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      const blue = async () => {
        const [px] = await pixelsAround(page, await page.screenshot(), [mid], 2);
        return px.some(([r, g, b]) => b > 80 && b > r + 40);
      };
      assert.ok(await eventually(blue, 60000), 'the globe at the middle before');
      await page.tap('#tmbtn');
      await page.tap('#pin');
      await page.waitForSelector('.fmenu');
      const menu = await rect(page, '.fmenu');
      assert.ok(inViewport(menu) && menu.top >= (await rect(page, '.tools')).bottom, JSON.stringify(menu));
      assert.ok(menu.bottom < mid.y, `the menu ${JSON.stringify(menu)} ends above the globe's middle ${mid.y}`);
      assert.ok(await page.evaluate(() => [...document.querySelectorAll('.fmenu [data-f]')].filter((b) => {
        const r = b.getBoundingClientRect(), m = document.querySelector('.fmenu').getBoundingClientRect();
        return r.top >= m.top && r.bottom <= m.bottom;
      }).length) >= 4, 'four feeds or more in sight');
      assert.ok(await eventually(blue), 'the globe at the middle while the menu is open');
      assert.strictEqual(await page.evaluate(() => document.activeElement === document.querySelector('.fmenu')), true,
        'the menu has the focus, not its search field');
      await shot(page, 'phone-globe-feedmenu.png');
      await page.tap('.fmenu input');
      assert.strictEqual(await page.evaluate(() => document.activeElement === document.querySelector('.fmenu input')), true);
      assert.deepStrictEqual(page.errors, []);
    } finally { await done(); }
  });

  it('the atlas: the bell card is a sheet under the map, its actions in sight; the map stays usable', async () => {
    const page = await world.page(PHONE);
    try {
      // A tall picture: the worst case for the actions below it.
      await page.route(/^https:\/\/commons\.wikimedia\.org\//, (route) =>
        route.fulfill({ status: 200, contentType: 'image/png', body: PORTRAIT }));
      await page.goto(world.base + 'bells.html');
      await page.waitForFunction(() => !/Loading/.test(document.getElementById('bstat').textContent));
      await page.fill('#bq', 'fixture fields');
      await page.waitForSelector('#blist button');
      await page.tap('#blist button');
      await page.waitForSelector('#bcard:not([hidden])');
      await page.waitForFunction(() => VT.atlas.page.map.getZoom() === 16);
      await page.waitForFunction(() => document.querySelector('#bcard .bpic').complete);
      const card = await rect(page, '#bcard');
      const map = await rect(page, '#bmap');
      assert.ok(card.top >= map.bottom - 1 && inViewport(card), `card ${JSON.stringify(card)} under the map ${JSON.stringify(map)}`);
      for (const sel of ['#blive', '#bfs', '.leaflet-control-zoom-in']) assert.strictEqual(await free(page, sel), true, sel);
      // Every action shows whole inside the sheet without scrolling it, and takes a tap.
      assert.strictEqual(await page.evaluate(() => document.getElementById('bcard').scrollTop), 0);
      const acts = await page.evaluate(() => [...document.querySelectorAll('#bcard .acts > *')].map((el, i) => {
        el.dataset.act = i;
        const r = el.getBoundingClientRect();
        return { text: el.textContent.trim(), left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }));
      assert.strictEqual(acts.length, 8, JSON.stringify(acts.map((a) => a.text)));
      for (const [i, a] of acts.entries()) {
        assert.ok(a.top >= card.top && a.bottom <= card.bottom && inViewport(a), `${a.text} ${JSON.stringify(a)} in ${JSON.stringify(card)}`);
        assert.strictEqual(await free(page, `#bcard [data-act="${i}"]`), true, a.text);
      }
      await shot(page, 'phone-bells-card.png');
      // The map under it answers taps while the card stays open (once the zoom to the
      // tower has run: Leaflet takes no zoom during one).
      // (Leaflet drops a zoom asked for while one is animating; the class is on its map pane.)
      await page.waitForFunction(() => !document.querySelector('#bmap .leaflet-map-pane').classList.contains('leaflet-zoom-anim'));
      await page.tap('.leaflet-control-zoom-out');
      await page.waitForFunction(() => VT.atlas.page.map.getZoom() === 15);
      await page.tap('#blive');
      await page.waitForFunction(() => /OpenStreetMap is busy|found live/.test(document.getElementById('blive').textContent));
      assert.strictEqual(await page.isVisible('#bcard'), true);
      assert.deepStrictEqual(page.errors, []);
    } finally { await done(); }
  });
});
