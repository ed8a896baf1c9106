// Narrow screens lay the content out for their width: the spectrum guide's band table
// becomes one card per band at 760 px and below (a table above), with nothing to scroll
// sideways; where the header's navigation row does not fit it scrolls, shows a chevron at
// each end that has more, and never shows a link cut by its edge, whether scrolled,
// pressed or walked with Tab.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { PHONE } = require('./phone');

const OUT = path.join(ROOT, 'tests', 'out');
const PAGES = ['index.html', 'globe.html', 'flat.html', 'feeds.html', 'bells.html', 'spectrum.html', 'download.html'];

// The navigation row as it shows once its fades have run: its box, the chevrons showing,
// and each link's box, opacity and whether it takes taps.
const navState = async (page) => {
  await page.waitForFunction(() => !document.querySelector('.top .nav').getAnimations({ subtree: true }).length);
  return page.evaluate(() => {
  const nav = document.querySelector('.top .nav');
  const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, right: r.right }; };
  const shown = (pseudo) => Number(getComputedStyle(nav, pseudo).opacity) > 0 && getComputedStyle(nav, pseudo).content !== 'none';
  return {
    nav: box(nav), scroll: nav.scrollLeft, max: nav.scrollWidth - nav.clientWidth,
    l: shown('::before'), r: shown('::after'), edge: parseFloat(getComputedStyle(nav).getPropertyValue('--nav-edge')) || 0,
    links: [...nav.querySelectorAll('a')].map((a) => ({ text: a.textContent, ...box(a), shown: Number(getComputedStyle(a).opacity) > 0,
      taps: getComputedStyle(a).pointerEvents !== 'none' })),
  };
  });
};

// What is wrong with a state of the row: a link showing (or taking taps) that is not wholly
// between the chevrons, or an end with more links and no chevron.
function navFaults(s) {
  const lo = s.nav.left + (s.l ? s.edge : 0) - 0.5, hi = s.nav.right - (s.r ? s.edge : 0) + 0.5;
  const faults = s.links.filter((a) => (a.shown || a.taps) && (a.left < lo || a.right > hi)).map((a) => `${a.text} cut`);
  if (s.scroll > 1 && !s.l) faults.push('no chevron on the left');
  if (s.scroll < s.max - 1 && !s.r) faults.push('no chevron on the right');
  if (!s.links.some((a) => a.shown)) faults.push('no link shows');
  return faults;
}

// Let the row's handler see a scroll (it redraws on the next frame).
const frame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Wait until a smooth scroll of the row has come to rest.
async function still(page) {
  const at = () => page.evaluate(() => document.querySelector('.top .nav').scrollLeft);
  for (let last = await at(), i = 0; i < 100; i++) {
    await frame(page);
    await frame(page);
    const now = await at();
    if (now === last) return;
    last = now;
  }
}

describe('narrow layouts', () => {
  let world;
  before(async () => { world = await startWorld(); fs.mkdirSync(OUT, { recursive: true }); });
  after(async () => { if (world) await world.close(); });
  const done = () => world.closePages();

  for (const [width, cards] of [[390, true], [760, true], [761, false], [1600, false]]) {
    it(`the spectrum guide at ${width} px: ${cards ? 'one card per band, nothing wider than the screen' : 'the band table'}`, async () => {
      const page = await world.page({ viewport: { width, height: 844 } });
      try {
        await page.goto(world.base + 'spectrum.html', { waitUntil: 'load' });
        const got = await page.evaluate(() => {
          const rows = [...document.querySelectorAll('.bands tbody tr')];
          return {
            pageWide: document.scrollingElement.scrollWidth, bandsWide: document.querySelector('.bands').scrollWidth,
            bandsBox: document.querySelector('.bands').clientWidth,
            rowDisplay: [...new Set(rows.map((tr) => getComputedStyle(tr).display))],
            head: document.querySelector('.bands thead').getBoundingClientRect().height,
            rights: rows.map((tr) => tr.getBoundingClientRect().right),
            labels: [...rows[0].querySelectorAll('td')].map((td) => getComputedStyle(td, '::before').content),
            link: rows[0].querySelector('td:last-child a').getBoundingClientRect().height,
          };
        });
        if (cards) {
          assert.ok(got.pageWide <= width && got.bandsWide <= got.bandsBox, JSON.stringify(got));
          assert.deepStrictEqual(got.rowDisplay, ['grid']);
          assert.strictEqual(got.rights.length, 14);
          assert.ok(got.rights.every((r) => r <= width), 'every card inside the screen');
          assert.ok(got.head <= 1, 'the column heads are read out, not shown');
          assert.deepStrictEqual(got.labels, ['none', '"Frequency"', '"Wavelength"', '"What sends here"', '"What listens"', 'none']);
          assert.ok(got.link >= 44, `"See it" is ${got.link} px high`);
          if (width === 390) await page.screenshot({ path: path.join(OUT, 'phone-spectrum.png'), fullPage: true });
        } else {
          assert.deepStrictEqual(got.rowDisplay, ['table-row']);
          assert.ok(got.head > 20, 'the column heads show');
          assert.ok(got.labels.every((l) => l === 'none'));
        }
        assert.deepStrictEqual(page.errors, []);
      } finally { await done(); }
    });
  }

  // A phone taps; at 800 px, too narrow for the row beside the home link, a mouse clicks.
  for (const [size, opts, press] of [['a phone', PHONE, (page, x, y) => page.touchscreen.tap(x, y)],
    ['800 px', { viewport: { width: 800, height: 600 } }, (page, x, y) => page.mouse.click(x, y)]]) {
  it(`the navigation row on ${size}: chevrons where there is more, no cut link at rest, after a press or a Tab`, async () => {
    for (const file of PAGES) {
      const page = await world.page(opts);
      try {
        await page.goto(world.base + file, { waitUntil: 'load' });
        await frame(page);
        let s = await navState(page);
        assert.deepStrictEqual(navFaults(s), [], `${file} at start ${JSON.stringify(s)}`);
        assert.ok(s.max > 0, `${file}: the row is wider than the screen`);
        // The current page's link shows whole.
        const current = await page.evaluate(() => document.querySelector('.nav [aria-current="page"]').textContent);
        assert.ok(s.links.find((a) => a.text === current).shown, `${file}: its own link shows`);

        // Scrolled to every place in turn, the row never shows a cut link.
        for (const at of [0, 0.33, 0.5, 0.77, 1]) {
          await page.evaluate((f) => { const n = document.querySelector('.top .nav'); n.scrollLeft = f * (n.scrollWidth - n.clientWidth); }, at);
          await frame(page);
          s = await navState(page);
          assert.deepStrictEqual(navFaults(s), [], `${file} scrolled to ${at}`);
        }

        // A press on the left chevron scrolls back; on the right one, on again.
        const y = await page.evaluate(() => { const r = document.querySelector('.top .nav').getBoundingClientRect(); return r.top + r.height / 2; });
        const before = s.scroll, url = page.url();
        await press(page, s.nav.left + s.edge / 2, y);
        await page.waitForFunction((b) => document.querySelector('.top .nav').scrollLeft < b - 20, before);
        await still(page);
        s = await navState(page);
        assert.deepStrictEqual(navFaults(s), [], `${file} after a press on the left chevron`);
        const back = s.scroll;
        await press(page, s.nav.right - s.edge / 2, y);
        await page.waitForFunction((b) => document.querySelector('.top .nav').scrollLeft > b + 20, back);
        await still(page);
        assert.deepStrictEqual(navFaults(await navState(page)), [], `${file} after a press on the right chevron`);
        assert.strictEqual(page.url(), url, 'the presses followed no link');

        // Walking the links with Tab, each one that takes the focus shows whole.
        await page.evaluate(() => { document.querySelector('.top .nav').scrollLeft = 0; });
        await still(page);
        await page.focus('.brand');
        for (let i = 0; i < s.links.length; i++) {
          await page.keyboard.press('Tab');
          await frame(page);
          const t = await navState(page);
          const f = await page.evaluate(() => document.activeElement.textContent);
          const link = t.links.find((a) => a.text === f);
          assert.ok(link && link.shown, `${file}: ${f} takes the focus and shows`);
          assert.deepStrictEqual(navFaults(t), [], `${file} with ${f} focused`);
        }
        if (file === 'bells.html' && opts === PHONE) await page.screenshot({ path: path.join(OUT, 'phone-nav.png') });
        assert.deepStrictEqual(page.errors, []);
      } finally { await done(); }
    }
  });
  }
});
