// The live wall in Chromium against the host test build: the catalog on the wall, search and
// chips, the layout, own feeds and the fragment.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openWall, settle } = require('./feeds-routes');

const ids = (page) => page.$$eval('#wall article.feed', (as) => as.map((a) => a.id));

describe('live wall', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('shows the whole catalog, by type and category, with the chips in order', async () => {
    const { page } = await openWall(world);
    const seen = await page.evaluate(() => {
      const n = (k) => VT_FEEDS.reduce((m, r) => ((m[r[k]] = (m[r[k]] || 0) + 1), m), {});
      return { rows: VT_FEEDS.length, types: n('type'), cats: n('cat'),
        cards: document.querySelectorAll('#wall article.feed').length,
        links: document.querySelectorAll('#wall .ph a.btn').length,
        chips: [...document.querySelectorAll('#chips button')].map((b) => b.textContent) };
    });
    assert.deepStrictEqual(seen, { rows: 62, types: { frame: 33, img: 5, link: 24 },
      cats: { sky: 10, sat: 8, air: 7, sea: 9, earth: 5, space: 8, radio: 13, bells: 2 }, cards: 62, links: 24,
      chips: ['Everything', 'Weather radar & sky', 'Satellite eyes', 'Air', 'Water & ocean', 'Earth & ground',
        'Sun & space', 'Radio & frequencies', 'Bells', 'My feeds'] });
    assert.strictEqual(await page.isHidden('#rec'), true, 'no record button on the local host');
    await page.screenshot({ path: 'tests/out/feeds-wall.png' });
    assert.deepStrictEqual(page.errors, []);
  });

  it('finds "sun now", combines chips with the search and shows an empty My feeds', async () => {
    const { page } = await openWall(world);
    await page.fill('#fq', 'sun now');
    assert.deepStrictEqual(await ids(page), ['f-sdo']);
    assert.strictEqual(await page.textContent('#f-sdo .feed-h b'), 'The Sun now (SDO, 193 Å)');
    await page.click('#chips [data-c="air"]');
    assert.deepStrictEqual(await ids(page), [], 'Air with a space-only search is empty');
    assert.strictEqual(await page.getAttribute('#chips [data-c="air"]', 'aria-pressed'), 'true');
    await page.fill('#fq', '');
    assert.strictEqual((await ids(page)).length, 7);
    await page.click('#chips [data-c="mine"]');
    assert.deepStrictEqual(await ids(page), []);
    assert.deepStrictEqual(page.errors, []);
  });

  it('keeps one column for "2 columns" on a 700 px screen and two on a wide one', async () => {
    const cols = async (page) => {
      await page.selectOption('#cols', '2');
      return page.evaluate(() => {
        const w = document.getElementById('wall');
        const a = w.querySelectorAll('article.feed');
        return { cls: w.className, tracks: getComputedStyle(w).gridTemplateColumns.split(' ').length,
          sameColumn: a[0].getBoundingClientRect().left === a[1].getBoundingClientRect().left };
      });
    };
    const narrow = await openWall(world, { viewport: { width: 700, height: 900 } });
    assert.deepStrictEqual(await cols(narrow.page), { cls: 'wall cols2', tracks: 1, sameColumn: true });
    await narrow.page.screenshot({ path: 'tests/out/feeds-700.png' });
    const wide = await openWall(world, { viewport: { width: 1400, height: 900 } });
    assert.deepStrictEqual(await cols(wide.page), { cls: 'wall cols2', tracks: 2, sameColumn: false });
    await wide.page.selectOption('#cols', '');
    assert.strictEqual(await wide.page.getAttribute('#wall', 'class'), 'wall');
  });

  it('adds own feeds under vt.myfeeds, refuses http:// and renumbers after a removal', async () => {
    const { page, dialogs } = await openWall(world);
    const add = async (t, u) => {
      await page.fill('#add [name="t"]', t);
      await page.fill('#add [name="u"]', u);
      await page.click('#add button[type="submit"]');
    };
    await add('Tom <b> & Jerry', 'https://one.example/live');
    await add('', 'HTTPS://TWO.EXAMPLE/');
    await add('Plain', 'http://three.example/');
    assert.deepStrictEqual(dialogs, ['Use an address that starts with https://']);
    assert.strictEqual(await page.inputValue('#add [name="u"]'), 'http://three.example/');
    await add('Third', 'https://three.example/');
    assert.strictEqual(await page.getAttribute('#chips [data-c="mine"]', 'aria-pressed'), 'true');
    assert.deepStrictEqual(await page.$$eval('#wall .feed-h b', (bs) => bs.map((b) => b.textContent)),
      ['Tom <b> & Jerry', 'HTTPS://TWO.EXAMPLE/', 'Third']);
    assert.strictEqual(await page.$$eval('#wall .feed-h b b', (bs) => bs.length), 0, 'the name is text, not markup');
    assert.deepStrictEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vt.myfeeds'))), [
      { u: 'https://one.example/live', t: 'Tom <b> & Jerry' }, { u: 'HTTPS://TWO.EXAMPLE/', t: 'HTTPS://TWO.EXAMPLE/' },
      { u: 'https://three.example/', t: 'Third' }]);

    await page.click('#f-my0 [data-a="del"]');
    assert.deepStrictEqual(await ids(page), ['f-my0', 'f-my1']);
    assert.strictEqual(await page.textContent('#f-my0 .feed-h b'), 'HTTPS://TWO.EXAMPLE/');

    // The list outlives the page.
    await page.reload();
    await page.click('#chips [data-c="mine"]');
    assert.deepStrictEqual(await page.$$eval('#wall .feed-h b', (bs) => bs.map((b) => b.textContent)),
      ['HTTPS://TWO.EXAMPLE/', 'Third']);
    // A long unbroken name wraps; the controls stay inside the card.
    const fits = await page.$eval('#f-my0', (c) => c.querySelector('[data-a="del"]').getBoundingClientRect().right <= c.getBoundingClientRect().right);
    assert.ok(fits, 'the remove control lies inside its card');
    await page.screenshot({ path: 'tests/out/feeds-mine.png' });
    assert.deepStrictEqual(page.errors, []);
  });


  it('floats a card over the page with ⧉ and toggles its view full screen with ⛶', async () => {
    const { page } = await openWall(world, { hash: '#sdo' });
    await page.click('#f-sdo [data-a="pin"]');
    await page.click('#f-nws [data-a="pin"]');
    const fws = await page.$$eval('.fw', (ws) => ws.map((w) => ({ title: w.querySelector('.fw-bar b').textContent,
      img: w.querySelector('img') && w.querySelector('img').getAttribute('src'),
      frame: w.querySelector('iframe') && w.querySelector('iframe').getAttribute('src') })));
    assert.deepStrictEqual(fws, [
      { title: 'The Sun now (SDO, 193 Å)', img: 'https://sdo.gsfc.nasa.gov/assets/img/latest/latest_1024_0193.jpg', frame: null },
      { title: 'National Weather Service radar', img: null, frame: 'https://radar.weather.gov/' }]);
    await page.screenshot({ path: 'tests/out/feeds-float.png' });
    await page.$$eval('.fw [data-a="x"]', (xs) => xs.forEach((x) => x.click()));

    const full = () => page.evaluate(() => {
      const v = document.querySelector('#f-sdo .feed-v');
      return document.fullscreenElement === v || v.classList.contains('pseudo-fs');
    });
    await page.click('#f-sdo [data-a="fs"]');
    await page.waitForFunction(() => {
      const v = document.querySelector('#f-sdo .feed-v');
      return document.fullscreenElement === v || v.classList.contains('pseudo-fs');
    });
    await page.screenshot({ path: 'tests/out/feeds-fullscreen.png' });
    await page.evaluate(() => document.querySelector('#f-sdo [data-a="fs"]').click());
    await page.waitForFunction(() => {
      const v = document.querySelector('#f-sdo .feed-v');
      return !document.fullscreenElement && !v.classList.contains('pseudo-fs');
    });
    assert.strictEqual(await full(), false);
    assert.deepStrictEqual(page.errors, []);
  });
  it('opens at a link card from the fragment and leaves it unstarted', async () => {
    const { page } = await openWall(world, { hash: '#swpc' });
    await settle(page);
    const s = await page.evaluate(() => {
      const c = document.getElementById('f-swpc');
      const r = c.getBoundingClientRect();
      const head = document.querySelector(".top").getBoundingClientRect().bottom;
      return { inView: r.top >= head && r.top < innerHeight, scrolled: scrollY > 0, frames: c.querySelectorAll('iframe, img').length,
        button: c.querySelector('.ph a.btn').textContent.trim(), icon: !!c.querySelector('.ph a.btn svg.ic-open'), href: c.querySelector('.ph a.btn').href };
    });
    assert.deepStrictEqual(s, { inView: true, scrolled: true, frames: 0, button: 'Open NOAA Space Weather dashboard', icon: true,
      href: 'https://www.swpc.noaa.gov/communities/space-weather-enthusiasts' });
    await page.screenshot({ path: 'tests/out/feeds-swpc.png' });

    const other = await openWall(world, { hash: '#no-such-feed' });
    await settle(other.page);
    assert.strictEqual(await other.page.evaluate(() => scrollY), 0);
    assert.strictEqual((await ids(other.page)).length, 62);
  });
});
