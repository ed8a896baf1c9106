// The page frame as every page carries it: head metadata, header, navigation,
// footer and the closing scripts, in document order.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { PAGES, MAP_PAGES, doc, html } = require('./frame-read');

const PRODUCT = 'https://vantorel.example/vantorel/';
const NAV = [
  ['index.html', 'Vantorel'], ['globe.html', 'Globe'], ['flat.html', 'Flat map'], ['feeds.html', 'Live wall'],
  ['bells.html', 'Bell towers'], ['spectrum.html', 'Spectrum'], ['download.html', 'Get the app'],
];
// The map pages' clock and shared address, between the core and the view.
// The notice under the tool row and "My location".
const PLACE = ['js/notice.js?v=1', 'js/my-location.js?v=1'];
const CLOCK = ['js/clock.js?v=1', 'js/frame-store.js?v=1', 'js/time-bar.js?v=1', 'js/cross-fade.js?v=1', 'js/loop-video.js?v=1',
  'js/share-link.js?v=1', 'js/map-page.js?v=1'];
// The navigation row (every page) and the map pages' keyboard with the skip link.
const NAV_ROW = 'js/nav-row.js?v=1';
const KEYS = 'js/map-keys.js?v=1';
// The map pages' search field: the layers' search, the geocoder, the field itself.
const FIND = ['js/find-layers.js?v=1', 'js/place-finder.js?v=1', 'js/find-box.js?v=1'];
// The point layers' lists and their filters, the picture layers' legends.
const LISTS = ['js/point-filters.js?v=1', 'js/point-list.js?v=1', 'js/legends.js?v=1'];
// Satellite passes and the orbit worker's page side, right after the core.
const ORBITS = ['js/passes.js?v=1', 'js/orbits.js?v=1'];
const TABLE = {
  'index.html': ['Vantorel · every radar, satellite, signal and bell tower on Earth, live',
    ['data/facilities.js', 'data/feeds.js', 'lib/satellite.min.js', 'js/core.js?v=1', 'inline', NAV_ROW]],
  'globe.html': ['Vantorel Globe · every radar, satellite and signal on a live Earth',
    ['lib/globe-bundle.min.js', 'lib/satellite.min.js', 'data/facilities.js', 'data/feeds.js', 'js/core.js?v=1', ...ORBITS, 'js/icons.js?v=1', 'js/escape.js?v=1',
      'js/tool-row.js?v=1', ...PLACE, KEYS, ...CLOCK.slice(0, -1), ...FIND, ...LISTS, ...CLOCK.slice(-1), 'js/pass-panel.js?v=1', 'js/globe-markers.js?v=1', 'js/kept-cache.js?v=1', 'js/globe-pictures.js?v=1', 'js/globe-view.js?v=1', NAV_ROW]],
  'flat.html': ['Vantorel Flat Map · azimuthal equidistant live map',
    ['lib/satellite.min.js', 'lib/topojson-client.min.js', 'data/facilities.js', 'data/feeds.js', 'js/core.js?v=1', ...ORBITS, 'js/icons.js?v=1', 'js/escape.js?v=1',
      'js/tool-row.js?v=1', ...PLACE, KEYS, ...CLOCK.slice(0, -1), ...FIND, ...LISTS, ...CLOCK.slice(-1), 'js/azimuthal-equidistant.js?v=1', 'js/flat-reduced.js?v=1',
      'js/flat-gesture.js?v=1', 'js/flat-view.js?v=1', NAV_ROW]],
  'feeds.html': ['Vantorel Live Wall · every live radar, satellite, aircraft, ship and signal map',
    ['data/feeds.js', 'js/core.js?v=1', 'js/icons.js?v=1', 'js/escape.js?v=1', 'js/feeds.js?v=1', NAV_ROW]],
  'bells.html': ['Vantorel Bell Tower Atlas · every recorded bell tower, standing and gone',
    ['lib/leaflet.js', 'lib/topojson-client.min.js', 'data/feeds.js', 'data/facilities.js', 'js/core.js?v=1', 'js/icons.js?v=1',
      'js/escape.js?v=1', KEYS, 'js/country-of.js?v=1', 'js/bells.js?v=1', NAV_ROW]],
  'spectrum.html': ['Vantorel Spectrum · what sends and listens at every frequency', [NAV_ROW]],
  'download.html': ['Get Vantorel for Windows and Android', ['inline', NAV_ROW]],
};

const meta = (d, sel) => { const el = d.querySelector(sel); return el && el.getAttribute('content'); };

describe('page frame', () => {
  for (const file of PAGES) {
    describe(file, () => {
      const d = doc(file);
      const [title, own] = TABLE[file];
      const isMap = MAP_PAGES.includes(file);

      it('head metadata', () => {
        assert.strictEqual(d.querySelector('meta[charset]').getAttribute('charset'), 'utf-8');
        assert.strictEqual(meta(d, 'meta[name=viewport]'), 'width=device-width,initial-scale=1,viewport-fit=cover');
        assert.strictEqual(d.title, title);
        const desc = meta(d, 'meta[name=description]');
        assert.ok(desc && /\.$/.test(desc), 'one-sentence description');
        assert.strictEqual(meta(d, 'meta[property="og:title"]'), title);
        assert.strictEqual(meta(d, 'meta[property="og:description"]'), desc);
        assert.strictEqual(meta(d, 'meta[property="og:type"]'), 'website');
        assert.strictEqual(meta(d, 'meta[property="og:url"]'), file === 'index.html' ? PRODUCT : PRODUCT + file);
        assert.strictEqual(meta(d, 'meta[name=theme-color]'), '#050b14');
        const links = [...d.head.querySelectorAll('link')].map((l) => [l.rel, l.getAttribute('href'), l.getAttribute('type')]);
        const want = [['icon', 'icon.svg', 'image/svg+xml'], ['manifest', 'manifest.webmanifest', null],
          ['apple-touch-icon', 'icon-192.png', null], ['stylesheet', 'style.css?v=1', null]];
        if (file === 'bells.html') want.push(['stylesheet', 'lib/leaflet.css', null]);
        if (file === 'globe.html' || file === 'flat.html') want.push(['stylesheet', 'time-bar.css?v=1', null]);
        assert.deepStrictEqual(links, want);
      });

      it('header: brand, navigation with the page marked, home link', () => {
        const top = d.querySelector('body > header.top');
        assert.ok(top);
        const [brand, nav, home] = top.children;
        assert.ok(brand.matches('a.brand[href="index.html"][aria-label="Vantorel every wave on Earth (home)"]'));
        assert.strictEqual(brand.querySelector('svg').getAttribute('aria-hidden'), 'true');
        assert.match(brand.textContent, /^Vantorel\s*every wave on Earth$/);
        assert.ok(nav.matches('nav.nav[aria-label="Vantorel"]'));
        const links = [...nav.querySelectorAll('a')];
        assert.deepStrictEqual(links.map((a) => [a.getAttribute('href'), a.textContent]), NAV);
        assert.deepStrictEqual(links.filter((a) => a.hasAttribute('aria-current')).map((a) => [a.getAttribute('href'), a.getAttribute('aria-current')]),
          [[file, 'page']]);
        assert.ok(home.matches('a.home-link[href="../index.html"]'));
        assert.match(home.textContent, /^←\s*\S/);
      });

      it(isMap ? 'map body: header then stage, no footer' : 'content body with the footer', () => {
        assert.strictEqual(d.body.className, isMap ? 'map' : '');
        const foot = d.querySelector('footer.foot');
        if (isMap) {
          assert.strictEqual(foot, null);
          assert.strictEqual(d.getElementById('yr'), null);
          assert.ok(d.querySelector('body > main.stage'));
          return;
        }
        assert.ok(foot.querySelector(':scope > .wrap'));
        assert.strictEqual(d.getElementById('yr').textContent, '2026');
        assert.match(foot.textContent, /©\s*2026 Vantorel/);
        assert.strictEqual(foot.querySelector('a[href="../index.html"]') !== null, true);
        const right = [...foot.querySelectorAll('.wrap > span:last-child a')].map((a) => [a.getAttribute('href'), a.textContent]);
        assert.deepStrictEqual(right, [['spectrum.html#sources', 'Sources & credits'], ['download.html', 'Get the app'],
          ['../members/forum.php', 'Forum'], ['admin.php', 'Admin']]);
        assert.match(foot.querySelector('.wrap > span:last-child').textContent, /credits · Get the app · Forum · Admin/);
        // The maker's site's own links wait hidden until the frame script finds the page on that site.
        assert.deepStrictEqual([...foot.querySelectorAll('.site-only[hidden] a')].map((a) => a.textContent), ['Forum', 'Admin']);
      });

      it('content markers around the page region', () => {
        const s = html(file);
        const a = s.indexOf('<!-- content -->');
        const b = s.indexOf('<!-- /content -->');
        assert.ok(a > s.indexOf('</header>') && b > a);
        if (!isMap) assert.ok(b < s.indexOf('<footer'));
      });

      it('closing scripts: own scripts, frame script, members script, widget loader', () => {
        const scripts = [...d.querySelectorAll('script')].map((s) => s.getAttribute('src') || 'inline');
        assert.deepStrictEqual(scripts, [...own, 'inline', '../members/gate.js', 'inline']);
        const members = d.querySelector('script[src="../members/gate.js"]');
        assert.strictEqual(members.hasAttribute('defer'), true);
        // No script element loads outside code.
        for (const s of d.querySelectorAll('script[src]')) assert.doesNotMatch(s.getAttribute('src'), /^[a-z]+:|^\/\//i);
      });
    });
  }
});

describe('header navigation and the shared list', () => {
  const { loadPage } = require('../load');
  const w = loadPage({ scripts: ['js/core.js'] });
  for (const file of PAGES) {
    it(`${file} carries the same links as VT.nav('${file}')`, () => {
      const mine = [...doc(file).querySelectorAll('.top .nav a')].map((a) => a.outerHTML).join('');
      assert.strictEqual(mine, w.VT.nav(file));
    });
  }
});
