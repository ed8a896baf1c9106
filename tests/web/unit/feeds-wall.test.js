// The live wall page script in jsdom: drawing, filtering, starting cards, pictures and
// their timers, the user's own feeds and the fragment. The visibility watcher, timers and
// the core's window operations are replaced by recorders so each step can be driven.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { loadPage, WWW } = require('../load');
const { shown } = require('./icon-text');

const HTML = fs.readFileSync(path.join(WWW, 'feeds.html'), 'utf8');
const PAGE_JS = fs.readFileSync(path.join(WWW, 'js', 'feeds.js'), 'utf8');
const BASE = 'http://127.0.0.1:27823/vantorel/feeds.html';
const NOW = Date.UTC(2026, 11, 21, 9, 30, 45);   // minute stamp 29964090

// Open the wall. Options: hash, stored (raw vt.myfeeds text), feeds/cats (a catalog of our own).
function openWall({ hash = '', stored, feeds, cats } = {}) {
  const log = { alerts: [], scrolled: [], float: [], fullscreen: [], recorder: [], timers: [] };
  let io;
  const w = loadPage({
    html: HTML,
    url: BASE + hash,
    scripts: feeds ? ['js/core.js', 'js/icons.js', 'js/escape.js'] : ['data/feeds.js', 'js/core.js', 'js/icons.js', 'js/escape.js'],
    before(win) {
      if (feeds) { win.VT_FEEDS = feeds; win.VT_FEED_CATS = cats || {}; }
      if (stored !== undefined) win.localStorage.setItem('vt.myfeeds', stored);
      win.IntersectionObserver = class {
        constructor(cb, opts) { this.cb = cb; this.opts = opts; this.watched = new Set(); io = this; }
        observe(el) { this.watched.add(el); }
        unobserve(el) { this.watched.delete(el); }
        disconnect() { this.watched.clear(); }
      };
      win.alert = (m) => log.alerts.push(m);
      win.Element.prototype.scrollIntoView = function () { log.scrolled.push(this.id); };
      win.Date.now = () => NOW;
      win.setInterval = (fn, ms) => { log.timers.push({ fn, ms, live: true }); return log.timers.length; };
      win.clearInterval = (id) => { if (log.timers[id - 1]) log.timers[id - 1].live = false; };
    },
  });
  w.VT.float = (r) => log.float.push(r);
  w.VT.fullscreen = (el) => log.fullscreen.push(el);
  w.VT.recorder = (btn, label, fn) => log.recorder.push({ btn, label, fn });
  w.eval(PAGE_JS);
  const $ = (s) => w.document.querySelector(s);
  const $$ = (s) => [...w.document.querySelectorAll(s)];
  return {
    w, log, $, $$, io,
    ids: () => $$('#wall article.feed').map((a) => a.id),
    // Bring a card within the watcher's margin.
    see(id) { const el = $('#f-' + id); io.cb([{ target: el, isIntersecting: true }]); return el; },
    type(text) { const q = $('#fq'); q.value = text; q.dispatchEvent(new w.Event('input')); },
    chip(key) { $(`#chips [data-c="${key}"]`).click(); },
    act(id, a) { $(`#f-${id} [data-a="${a}"]`).click(); },
    add(u, t) {
      const f = $('#add');
      f.elements.u.value = u; f.elements.t.value = t;
      f.dispatchEvent(new w.Event('submit', { cancelable: true, bubbles: true }));
    },
    stored: () => w.localStorage.getItem('vt.myfeeds'),
  };
}

describe('drawing the wall', () => {
  it('shows every catalog row in order and the chips with Everything pressed', () => {
    const p = openWall();
    assert.strictEqual(p.ids().length, 62);
    assert.strictEqual(p.ids()[0], 'f-windy-radar');
    assert.strictEqual(p.$('#f-sdo').getAttribute('data-f'), 'sdo');
    const chips = p.$$('#chips button').map((b) => [b.dataset.c, b.textContent, b.getAttribute('aria-pressed')]);
    assert.deepStrictEqual(chips, [['all', 'Everything', 'true'], ['sky', 'Weather radar & sky', 'false'],
      ['sat', 'Satellite eyes', 'false'], ['air', 'Air', 'false'], ['sea', 'Water & ocean', 'false'],
      ['earth', 'Earth & ground', 'false'], ['space', 'Sun & space', 'false'],
      ['radio', 'Radio & frequencies', 'false'], ['bells', 'Bells', 'false'], ['mine', 'My feeds', 'false']]);
  });

  it('builds a frame card with its label, controls, placeholder and note', () => {
    const c = openWall().$('#f-nws');
    assert.strictEqual(c.tagName, 'ARTICLE');
    assert.strictEqual(c.className, 'feed');
    assert.strictEqual(c.querySelector('.feed-h small').textContent, 'Weather radar & sky');
    assert.strictEqual(c.querySelector('.feed-h b').textContent, 'National Weather Service radar');
    const ctl = [...c.querySelectorAll('.feed-a > *')].map((e) => [shown(e), e.title, e.dataset.a || null]);
    assert.deepStrictEqual(ctl, [['[fs]', 'Full screen', 'fs'], ['[float]', 'Float this window over the page', 'pin'],
      ['[reload]', 'Reload', 're'], ['[open]', 'Open the source', null]]);
    const a = c.querySelector('.feed-a a');
    assert.strictEqual(a.target, '_blank');
    assert.strictEqual(a.rel, 'noopener');
    assert.strictEqual(c.querySelector('.feed-v .ph').textContent, 'Loading the live view…');
    const note = c.querySelector('p span');
    assert.strictEqual(shown(note), 'If it stays blank, the site blocks embedding: use [open].');
    assert.strictEqual(note.className, 'fnote');
  });

  it('builds a link card with only the source link and a button to the site, and never watches it', () => {
    const p = openWall();
    const c = p.$('#f-fr24');
    assert.deepStrictEqual([...c.querySelectorAll('.feed-a > *')].map(shown), ['[open]']);
    const ph = c.querySelector('.feed-v .ph');
    assert.match(shown(ph), /^This site does not allow other pages to show it\.Open Flightradar24 \[open\]$/);
    assert.strictEqual(ph.querySelectorAll('br').length, 2);
    const btn = ph.querySelector('a.btn');
    assert.strictEqual(btn.href, 'https://www.flightradar24.com/');
    assert.strictEqual(btn.target, '_blank');
    assert.ok(!p.io.watched.has(c));
    assert.ok(p.io.watched.has(p.$('#f-nws')) && p.io.watched.has(p.$('#f-sdo')));
    assert.strictEqual(p.io.opts.rootMargin, '200px');
    assert.ok(!c.querySelector('p span'), 'no frame note on a link card');
  });

  it('shows a row of an unknown category under Everything with an empty label', () => {
    const p = openWall({ feeds: [{ id: 'odd', cat: 'nowhere', type: 'frame', title: 'Odd', src: 'x.html', url: 'x.html', desc: 'D.' }],
      cats: { sky: 'Sky' } });
    assert.deepStrictEqual(p.ids(), ['f-odd']);
    assert.strictEqual(p.$('#f-odd .feed-h small').textContent, '');
    p.chip('sky');
    assert.deepStrictEqual(p.ids(), []);
  });
});

describe('filtering', () => {
  const cases = [
    ['sun now', 'all', ['f-sdo']],
    ['SUN NOW', 'all', ['f-sdo']],
    ['sunnow', 'all', []],
    // title and description are searched as one text joined by a space
    ['(tomsk) earth', 'all', ['f-schumann']],
    ['coronagraph', 'air', []],
    ['', 'bells', ['f-bellatlas', 'f-dove']],
    ['', 'mine', []],
  ];
  for (const [q, cat, want] of cases) {
    it(`"${q}" under ${cat}`, () => {
      const p = openWall();
      p.chip(cat);
      p.type(q);
      assert.deepStrictEqual(p.ids(), want);
      assert.strictEqual(p.$(`#chips [data-c="${cat}"]`).getAttribute('aria-pressed'), 'true');
      assert.strictEqual(p.$$('#chips [aria-pressed="true"]').length, 1);
    });
  }
});

describe('starting cards', () => {
  it('frames a card once it is seen, with the frame settings, and only once', () => {
    const p = openWall();
    const c = p.see('nws');
    const f = c.querySelector('.feed-v iframe');
    assert.strictEqual(f.getAttribute('src'), 'https://radar.weather.gov/');
    assert.strictEqual(f.getAttribute('loading'), 'lazy');
    assert.strictEqual(f.getAttribute('allow'), 'autoplay; fullscreen; geolocation; encrypted-media');
    assert.ok(f.hasAttribute('allowfullscreen'));
    assert.strictEqual(f.getAttribute('referrerpolicy'), 'no-referrer-when-downgrade');
    assert.strictEqual(f.title, 'National Weather Service radar');
    assert.ok(!p.io.watched.has(c));
    assert.ok(!c.querySelector('.ph'));
    p.see('nws');
    assert.strictEqual(c.querySelector('.feed-v iframe'), f, 'a second sighting starts nothing');
  });

  it('ignores a watcher report of a card that is not intersecting', () => {
    const p = openWall();
    const el = p.$('#f-nws');
    p.io.cb([{ target: el, isIntersecting: false }]);
    assert.ok(el.querySelector('.ph'));
  });

  const pics = [
    ['schumann', 'proxy.php?k=schumann&t=29964090', 1800e3],
    ['sdo', 'https://sdo.gsfc.nasa.gov/assets/img/latest/latest_1024_0193.jpg?t=29964090', 900e3],
    ['aurora-n', 'https://services.swpc.noaa.gov/images/animations/ovation/north/latest.jpg?t=29964090', 300e3],
  ];
  for (const [id, src, ms] of pics) {
    it(`stamps the ${id} picture and refreshes it every ${ms / 1000} s`, () => {
      const p = openWall();
      const img = p.see(id).querySelector('.feed-v img');
      assert.strictEqual(img.getAttribute('src'), src);
      assert.strictEqual(img.alt, p.$(`#f-${id} .feed-h b`).textContent);
      assert.deepStrictEqual(p.log.timers.map((t) => t.ms), [ms]);
      p.w.Date.now = () => NOW + ms;
      p.log.timers[0].fn();
      assert.strictEqual(img.getAttribute('src'), src.replace('29964090', String(29964090 + ms / 60000)));
    });
  }

  const stamps = [
    ['a.jpg', 'a.jpg?t=29964090'],
    ['a.jpg?x=1', 'a.jpg?x=1&t=29964090'],
    ['?a.jpg', '?a.jpg?t=29964090'],       // a question mark only at the start does not count
    ['?a?b', '?a?b&t=29964090'],
  ];
  for (const [src, want] of stamps) {
    it(`picture address of "${src}" without every reloads every 600 s`, () => {
      const p = openWall({ feeds: [{ id: 'p', cat: 'space', type: 'img', title: 'P', src, url: 'u.html', desc: 'D.' }] });
      assert.strictEqual(p.see('p').querySelector('img').getAttribute('src'), want);
      assert.strictEqual(p.log.timers[0].ms, 600e3);
    });
  }

  it('reloads a card from scratch with a fresh timer', () => {
    const p = openWall();
    const old = p.see('sdo').querySelector('img');
    p.act('sdo', 're');
    const now = p.$('#f-sdo .feed-v img');
    assert.notStrictEqual(now, old);
    assert.strictEqual(p.$$('#f-sdo .feed-v img').length, 1);
    assert.deepStrictEqual(p.log.timers.map((t) => t.live), [false, true]);
    p.act('nws', 're');
    assert.ok(p.$('#f-nws .feed-v iframe'), 'reload starts a card that was never seen');
  });

  it('stops picture timers and watching when the wall is redrawn', () => {
    const p = openWall();
    p.see('sdo');
    const before = p.io.watched.size;
    assert.ok(before > 0);
    p.type('x');
    assert.deepStrictEqual(p.log.timers.map((t) => t.live), [false]);
    p.type('');
    assert.strictEqual(p.io.watched.size, before + 1, 'the redrawn sdo card waits again');
    assert.ok(p.$('#f-sdo .ph'));
  });
});

describe('card controls and the recorder', () => {
  it('send the view to full screen and the row to a floating window', () => {
    const p = openWall();
    p.act('sdo', 'fs');
    assert.strictEqual(p.log.fullscreen[0], p.$('#f-sdo .feed-v'));
    p.act('sdo', 'pin');
    assert.strictEqual(p.log.float[0].id, 'sdo');
    assert.strictEqual(p.log.float[0].src, 'https://sdo.gsfc.nasa.gov/assets/img/latest/latest_1024_0193.jpg');
  });

  it('wire the record button with the titles of started cards in wall order', () => {
    const p = openWall();
    const r = p.log.recorder[0];
    assert.strictEqual(r.btn, p.$('#rec'));
    assert.strictEqual(r.label, 'Live wall');
    assert.deepStrictEqual([...r.fn()], []);
    p.see('sdo'); p.see('nws');
    assert.deepStrictEqual([...r.fn()], ['National Weather Service radar', 'The Sun now (SDO, 193 Å)']);
  });
});

describe('layout', () => {
  it('sets one cols class for a chosen number of columns and none for auto', () => {
    const p = openWall();
    const sel = p.$('#cols');
    assert.deepStrictEqual([...sel.options].map((o) => [o.value, o.textContent]),
      [['', 'Auto layout'], ['1', '1 column'], ['2', '2 columns'], ['3', '3 columns']]);
    for (const [v, cls] of [['2', 'wall cols2'], ['3', 'wall cols3'], ['1', 'wall cols1'], ['', 'wall']]) {
      sel.value = v;
      sel.dispatchEvent(new p.w.Event('change'));
      assert.strictEqual(p.$('#wall').className, cls);
    }
  });
});

describe('own feeds', () => {
  it('adds a feed, names it as text, stores it and shows My feeds', () => {
    const p = openWall();
    p.add('  https://a.example/live  ', ' <b>Tom & Jerry</b> ');
    assert.deepStrictEqual(p.log.alerts, []);
    assert.strictEqual(p.stored(), '[{"u":"https://a.example/live","t":"<b>Tom & Jerry</b>"}]');
    assert.deepStrictEqual(p.ids(), ['f-my0']);
    const c = p.$('#f-my0');
    assert.strictEqual(c.querySelector('.feed-h b').textContent, '<b>Tom & Jerry</b>');
    assert.strictEqual(c.querySelector('.feed-h small').textContent, 'My feeds');
    assert.match(c.querySelector('p').textContent, /^Added by you on this device\. If it stays blank/);
    assert.deepStrictEqual([...c.querySelectorAll('.feed-a > *')].map(shown), ['[fs]', '[float]', '[reload]', '[open]', '[close]']);
    assert.strictEqual(c.querySelector('.feed-a a').href, 'https://a.example/live');
    assert.strictEqual(p.$('#chips [data-c="mine"]').getAttribute('aria-pressed'), 'true');
    assert.strictEqual(p.$('#chips [data-c="all"]').getAttribute('aria-pressed'), 'false');
    assert.strictEqual(p.$('#add').elements.u.value, '');
    p.see('my0');
    assert.strictEqual(c.querySelector('iframe').getAttribute('src'), 'https://a.example/live');
  });

  const addresses = [
    ['HTTPS://Caps.example/', '', true, 'HTTPS://Caps.example/'],
    ['https://n.example/', '   ', true, 'https://n.example/'],
    ['http://plain.example/', 'Plain', false],
    ['ftp://x.example/', 'X', false],
    ['javascript:alert(1)//https://', 'J', false],
    ['   ', 'Blank', false],
  ];
  for (const [u, t, ok, title] of addresses) {
    it(`${ok ? 'accepts' : 'refuses'} ${JSON.stringify(u)}`, () => {
      const p = openWall();
      p.add(u, t);
      if (ok) {
        assert.deepStrictEqual(p.log.alerts, []);
        assert.strictEqual(p.$('#f-my0 .feed-h b').textContent, title);
      } else {
        assert.deepStrictEqual(p.log.alerts, ['Use an address that starts with https://']);
        assert.strictEqual(p.stored(), null);
        assert.strictEqual(p.$('#add').elements.u.value, u, 'the form keeps its text');
        assert.strictEqual(p.ids().length, 62, 'the wall is left as it was');
      }
    });
  }

  it('renumbers the feeds left after removing the first of three', () => {
    const three = JSON.stringify([{ u: 'https://1.example/', t: 'One' }, { u: 'https://2.example/', t: 'Two' },
      { u: 'https://3.example/', t: 'Three' }]);
    const p = openWall({ stored: three });
    assert.deepStrictEqual(p.ids().slice(62), ['f-my0', 'f-my1', 'f-my2']);
    p.chip('mine');
    p.act('my0', 'del');
    assert.deepStrictEqual(p.ids(), ['f-my0', 'f-my1']);
    assert.deepStrictEqual(p.$$('#wall .feed-h b').map((b) => b.textContent), ['Two', 'Three']);
    assert.strictEqual(p.stored(), '[{"u":"https://2.example/","t":"Two"},{"u":"https://3.example/","t":"Three"}]');
    p.act('my1', 'del');
    assert.deepStrictEqual(p.$$('#wall .feed-h b').map((b) => b.textContent), ['Two']);
  });

  const unreadable = ['{not json', '"text"', '{"u":"https://x.example/"}', 'null'];
  for (const s of unreadable) {
    it(`reads stored ${JSON.stringify(s)} as an empty list`, () => {
      const p = openWall({ stored: s });
      p.chip('mine');
      assert.deepStrictEqual(p.ids(), []);
    });
  }

  it('leaves out stored entries that the form could never have added', () => {
    const p = openWall({ stored: JSON.stringify([{ u: 'javascript:alert(1)', t: 'J' }, 7, { t: 'no address' },
      { u: 'https://ok.example/', t: 'Ok' }]) });
    p.chip('mine');
    assert.deepStrictEqual(p.$$('#wall .feed-h b').map((b) => b.textContent), ['Ok']);
  });

  it('keeps an added feed for this page view when storage refuses the write', () => {
    const p = openWall();
    p.w.Storage.prototype.setItem = () => { throw new Error('QuotaExceededError'); };
    p.add('https://a.example/', 'A');
    assert.deepStrictEqual(p.ids(), ['f-my0']);
  });
});

describe('opening at a fragment', () => {
  it('scrolls to a link card and starts nothing', () => {
    const p = openWall({ hash: '#swpc' });
    assert.deepStrictEqual(p.log.scrolled, ['f-swpc']);
    assert.ok(!p.w.document.querySelector('iframe, .feed-v img'));
    assert.ok(p.$('#f-swpc .ph a.btn'));
    assert.strictEqual(p.ids().length, 62);
  });

  it('scrolls to a picture card and starts it', () => {
    const p = openWall({ hash: '#sdo' });
    assert.deepStrictEqual(p.log.scrolled, ['f-sdo']);
    assert.ok(p.$('#f-sdo .feed-v img'));
    assert.strictEqual(p.w.document.querySelectorAll('iframe, .feed-v img').length, 1);
  });

  for (const hash of ['#nothing-here', '#', '#%E0%A4%A']) {
    it(`draws the wall without scrolling for ${hash}`, () => {
      const p = openWall({ hash });
      assert.deepStrictEqual(p.log.scrolled, []);
      assert.strictEqual(p.ids().length, 62);
    });
  }
});
