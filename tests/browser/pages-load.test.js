// Every page in a real browser at a desktop and a phone size: no script error,
// the navigation marks the page itself, narrow screens hide the home link and
// the tagline, the navigation scrolls sideways without wrapping and shows the current
// page's link, map pages fill the window exactly.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');

const OUT = path.join(ROOT, 'tests', 'out');
const PAGES = [
  ['index.html', 'Vantorel', false], ['globe.html', 'Globe', true], ['flat.html', 'Flat map', true],
  ['feeds.html', 'Live wall', false], ['bells.html', 'Bell towers', true], ['spectrum.html', 'Spectrum', false],
  ['download.html', 'Get the app', false],
];
const SIZES = [{ width: 1400, height: 900 }, { width: 390, height: 844 }];

describe('pages in the browser', () => {
  let world;
  before(async () => { world = await startWorld(); fs.mkdirSync(OUT, { recursive: true }); });
  after(async () => { if (world) await world.close(); });

  for (const viewport of SIZES) {
    for (const [file, current, isMap] of PAGES) {
      it(`${file} at ${viewport.width}x${viewport.height}`, async () => {
        const page = await world.page({ viewport });
        try {
          const res = await page.goto(world.base + file, { waitUntil: 'load' });
          assert.strictEqual(res.status(), 200);
          // Read once the fonts are in and two frames are drawn: the layout the reader sees.
          await page.evaluate(() => document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))));
          await page.screenshot({ path: path.join(OUT, `pages-${file.replace('.html', '')}-${viewport.width}.png`) });

          const f = await page.evaluate(() => {
            const shown = (el) => !!el && getComputedStyle(el).display !== 'none';
            const nav = document.querySelector('.top .nav');
            const links = [...nav.querySelectorAll('a')];
            const yr = document.getElementById('yr');
            return {
              current: links.filter((a) => a.getAttribute('aria-current') === 'page').map((a) => a.textContent),
              navTops: [...new Set(links.map((a) => a.offsetTop))].length,
              navScrolls: nav.scrollWidth > nav.clientWidth,
              navBar: getComputedStyle(nav).scrollbarWidth,
              navBarHeight: nav.offsetHeight - nav.clientHeight,
              // The current page's link lies within the navigation's visible part.
              currentShown: (() => {
                const n = nav.getBoundingClientRect(), c = nav.querySelector('[aria-current="page"]').getBoundingClientRect();
                return c.left >= n.left - 0.5 && c.right <= n.right + 0.5;
              })(),
              homeLink: shown(document.querySelector('.home-link')),
              tagline: shown(document.querySelector('.brand small')),
              year: yr && yr.textContent,
              bodyH: document.body.getBoundingClientRect().height,
              docH: document.scrollingElement.scrollHeight,
              winH: innerHeight,
              topSticky: getComputedStyle(document.querySelector('.top')).position,
            };
          });
          assert.deepStrictEqual(page.errors.map((e) => e.message), []);
          assert.deepStrictEqual(f.current, [current]);
          assert.strictEqual(f.navTops, 1, 'navigation links stay on one row');
          assert.strictEqual(f.navBar, 'none');
          assert.strictEqual(f.navBarHeight, 0, 'no visible scroll bar');
          assert.strictEqual(f.topSticky, 'sticky');
          assert.strictEqual(f.currentShown, true, 'the current page shows in the navigation');
          const narrow = viewport.width <= 760;
          assert.strictEqual(f.homeLink, !narrow);
          assert.strictEqual(f.tagline, !narrow);
          if (narrow) assert.strictEqual(f.navScrolls, true, 'links that do not fit scroll sideways');
          if (isMap) {
            assert.strictEqual(f.year, null);
            assert.strictEqual(Math.round(f.bodyH), f.winH, 'map body fills the window');
            assert.ok(f.docH <= f.winH, 'map page does not scroll');
          } else {
            assert.strictEqual(f.year, String(new Date().getFullYear()));
          }
        } finally {
          await page.close();
        }
      });
    }
  }
});
