// Pure helpers of the shared page script: escaping, proxy addresses, dates,
// navigation, address filtering and the overlay-canvas geometry.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { VT, internals } = require('../../../www/js/core.js');

describe('VT.esc', () => {
  const cases = [
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [false, 'false'],
    ['plain', 'plain'],
    ['a<b', 'a&lt;b'],
    ["St Mary's", 'St Mary&#39;s'],
    ['"x" & <y>', '&quot;x&quot; &amp; &lt;y&gt;'],
    ['&amp;', '&amp;amp;'],
  ];
  for (const [input, want] of cases) {
    it(`escapes ${JSON.stringify(input)}`, () => assert.strictEqual(VT.esc(input), want));
  }
});

describe('VT.px', () => {
  const cases = [
    ['usgs', { f: '2.5_week' }, 'proxy.php?k=usgs&f=2.5_week'],
    ['kiwi', undefined, 'proxy.php?k=kiwi'],
    ['rvtile', { path: '/v2/radar/abc_1', z: 3, x: 7, y: 0 }, 'proxy.php?k=rvtile&path=%2Fv2%2Fradar%2Fabc_1&z=3&x=7&y=0'],
    ['adsb', { lat: -48, lon: 122 }, 'proxy.php?k=adsb&lat=-48&lon=122'],
    ['iem', { w: 2400, h: 1084 }, 'proxy.php?k=iem&w=2400&h=1084'],
    ['a b/c', { q: "é!~*'()&=" }, "proxy.php?k=a%20b%2Fc&q=%C3%A9!~*'()%26%3D"],
  ];
  for (const [key, params, want] of cases) {
    it(`writes ${want}`, () => assert.strictEqual(VT.px(key, params), want));
  }
});

describe('ymd and yesterday around midnight UTC', () => {
  const { ymd, yesterday } = internals;
  it('writes the UTC calendar date', () => {
    assert.strictEqual(ymd(new Date(Date.UTC(2026, 2, 2, 0, 30))), '2026-03-02');
    assert.strictEqual(ymd(new Date(Date.UTC(2026, 11, 31, 23, 59, 59))), '2026-12-31');
    assert.strictEqual(ymd(new Date(Date.UTC(999, 0, 5))), '0999-01-05');
  });
  const cases = [
    ['00:30 UTC on 2 March', Date.UTC(2026, 2, 2, 0, 30), '2026-03-01'],
    ['23:30 UTC on 2 March', Date.UTC(2026, 2, 2, 23, 30), '2026-03-01'],
    ['exactly midnight on 1 January', Date.UTC(2027, 0, 1, 0, 0), '2026-12-31'],
    ['one millisecond before midnight', Date.UTC(2026, 0, 1, 23, 59, 59, 999), '2025-12-31'],
    ['leap day', Date.UTC(2028, 2, 1, 12), '2028-02-29'],
  ];
  for (const [label, now, want] of cases) {
    it(`yesterday at ${label} is ${want}`, (t) => {
      t.mock.timers.enable({ apis: ['Date'], now });
      assert.strictEqual(yesterday(), want);
    });
  }
});

describe('VT.nav', () => {
  it('lists the seven pages in order and marks only the active one', () => {
    const html = VT.nav('globe.html');
    const links = [...html.matchAll(/<a href="([^"]+)"( aria-current="page")?>([^<]+)<\/a>/g)];
    assert.deepStrictEqual(links.map((m) => [m[1], m[3]]), [
      ['index.html', 'Vantorel'], ['globe.html', 'Globe'], ['flat.html', 'Flat map'],
      ['feeds.html', 'Live wall'], ['bells.html', 'Bell towers'], ['spectrum.html', 'Spectrum'],
      ['download.html', 'Get the app']]);
    assert.deepStrictEqual(links.map((m) => !!m[2]), [false, true, false, false, false, false, false]);
    assert.strictEqual(links.map((m) => m[0]).join(''), html, 'anchors are joined with nothing between');
  });
  it('marks nothing for a page not in the list', () => {
    assert.ok(!VT.nav('other.html').includes('aria-current'));
  });
});

describe('outside addresses', () => {
  const cases = [
    ['https://example.org/a?b=1', 'https://example.org/a?b=1'],
    ['HTTP://Example.org', 'HTTP://Example.org'],
    ['/wiki/X', '/wiki/X'],
    ['page.html#1', 'page.html#1'],
    ['javascript:alert(1)', ''],
    [' JavaScript:alert(1)', ''],
    ['java\nscript:alert(1)', ''],
    ['data:text/html,<b>', ''],
    ['vbscript:x', ''],
    ['', ''],
    [null, ''],
  ];
  for (const [input, want] of cases) {
    it(`keeps ${JSON.stringify(input)} as ${JSON.stringify(want)}`, () => assert.strictEqual(internals.safeUrl(input), want));
  }
});

describe('overlay canvas geometry', () => {
  it('is 4096 x 2048 off a phone', () => {
    assert.strictEqual(VT.EW, 4096);
    assert.strictEqual(VT.EH, 2048);
  });
  it('a whole-world box covers the whole canvas', () => {
    assert.deepStrictEqual(internals.bboxRect([-180, -90, 180, 90], 4096, 2048), [0, 0, 4096, 2048]);
  });
  it('the US radar box lands where its degrees say', () => {
    const [x, y, w, h] = internals.bboxRect([-127, 23, -65, 51], 4096, 2048);
    assert.ok(Math.abs(x - 53 / 360 * 4096) < 1e-9);
    assert.ok(Math.abs(y - 39 / 180 * 2048) < 1e-9);
    assert.ok(Math.abs(w - 62 / 360 * 4096) < 1e-9);
    assert.ok(Math.abs(h - 28 / 180 * 2048) < 1e-9);
  });
  const rows = [[2048, 4096, 56], [1024, 2048, 28]];
  for (const [H, S, edge] of rows) {
    it(`the Mercator reprojection leaves ${edge} rows at each end of a ${H * 2}-wide canvas`, () => {
      const filled = [];
      for (let y = 0; y < H; y++) if (internals.mercRow(y, H, S) !== null) filled.push(y);
      assert.strictEqual(filled[0], edge);
      assert.strictEqual(filled[filled.length - 1], H - 1 - edge);
      assert.strictEqual(filled.length, H - 2 * edge);
    });
  }
  it('the equator row maps to the middle of the mosaic, rows stay in range and in order', () => {
    const S = 2048, H = 2048;
    assert.ok(Math.abs(internals.mercRow(H / 2, H, S) - S / 2) < 2);
    let last = -1;
    for (let y = 56; y < H - 56; y++) {
      const my = internals.mercRow(y, H, S);
      assert.ok(my >= 0 && my <= S - 1 && my > last);
      last = my;
    }
  });
});
