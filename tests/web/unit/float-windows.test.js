// Floating windows, the full-screen toggle and the feed menu, as far as markup and
// logic go; dragging and placement on screen are checked in the browser tests.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');
const { shown } = require('./icon-text');

function page() {
  const w = loadPage({ scripts: ['data/feeds.js', 'js/core.js', 'js/icons.js', 'js/escape.js'] });
  return { w, VT: w.VT, doc: w.document };
}

describe('floating window', () => {
  it('builds the bar, an inline frame and the grip, and cascades new windows', () => {
    const { VT, doc } = page();
    const fw = VT.float({ title: 'A & B', src: 'https://a.example/embed', url: 'https://a.example/' });
    assert.strictEqual(fw.parentElement, doc.body);
    assert.strictEqual(fw.className, 'fw');
    assert.deepStrictEqual([fw.style.left, fw.style.top, fw.style.zIndex], ['20px', '80px', '51']);
    const bar = fw.querySelector('.fw-bar');
    assert.strictEqual(bar.querySelector('b').textContent, 'A & B');
    const [fs, link, x] = bar.querySelectorAll('button, a');
    assert.deepStrictEqual([fs.dataset.a, fs.title, shown(fs)], ['fs', 'Full screen', '[fs]']);
    assert.deepStrictEqual([link.href, link.target, link.rel, link.title, shown(link)],
      ['https://a.example/', '_blank', 'noopener', 'Open the source', '[open]']);
    assert.deepStrictEqual([x.dataset.a, x.title, shown(x)], ['x', 'Close', '[close]']);
    const frame = fw.querySelector(':scope > iframe');
    assert.strictEqual(frame.getAttribute('src'), 'https://a.example/embed');
    assert.strictEqual(frame.getAttribute('allow'), 'autoplay; fullscreen; geolocation');
    assert.strictEqual(frame.getAttribute('referrerpolicy'), 'no-referrer-when-downgrade');
    assert.strictEqual(fw.lastElementChild.className, 'fw-rs');

    VT.float({ title: 'two', src: 'https://b.example/' });
    const third = VT.float({ title: 'three', src: 'https://c.example/' });
    assert.deepStrictEqual([third.style.left, third.style.top, third.style.zIndex], ['80px', '140px', '53']);
  });

  it('shows a picture for type img, links to src when there is no url', () => {
    const { VT } = page();
    const fw = VT.float({ title: 'Sun now', src: 'https://sun.example/latest.jpg', type: 'img' });
    const img = fw.querySelector(':scope > img');
    assert.strictEqual(img.getAttribute('src'), 'https://sun.example/latest.jpg');
    assert.strictEqual(img.alt, 'Sun now');
    assert.strictEqual(fw.querySelector('a').getAttribute('href'), 'https://sun.example/latest.jpg');
    assert.strictEqual(fw.querySelector('iframe'), null);
  });

  it('never puts a script address into its frame', () => {
    const { VT } = page();
    const fw = VT.float({ title: 't', src: 'javascript:alert(1)', url: 'javascript:alert(2)' });
    assert.strictEqual(fw.querySelector('iframe').getAttribute('src'), '');
    assert.strictEqual(fw.querySelector('a').getAttribute('href'), '');
  });

  it('comes to the top on a press and goes away on its close button', () => {
    const { w, VT, doc } = page();
    const a = VT.float({ title: 'a', src: 'https://a.example/' });
    const b = VT.float({ title: 'b', src: 'https://b.example/' });
    a.querySelector('b').dispatchEvent(new w.Event('pointerdown', { bubbles: true }));
    assert.ok(Number(a.style.zIndex) > Number(b.style.zIndex));
    b.querySelector('[data-a="x"]').click();
    assert.deepStrictEqual([...doc.querySelectorAll('.fw')], [a]);
  });
});

describe('floating windows and the focus', () => {
  // jsdom lays nothing out: an element counts as shown while it is in the page and not hidden.
  function laidOut() {
    const p = page();
    p.w.Element.prototype.getClientRects = function () { return this.isConnected && !this.closest('[hidden]') ? [{}] : []; };
    const opener = p.doc.createElement('button');
    opener.textContent = 'Float';
    p.doc.body.appendChild(opener);
    opener.focus();
    return { ...p, opener };
  }
  const escape = ({ w, doc }) => doc.dispatchEvent(new w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));

  it('takes the focus when it opens, and Escape closes the top one and gives the focus back', () => {
    const p = laidOut();
    const a = p.VT.float({ title: 'a', src: 'https://a.example/' });
    assert.strictEqual(p.doc.activeElement, a);
    const b = p.VT.float({ title: 'b', src: 'https://b.example/' });
    assert.strictEqual(p.doc.activeElement, b);
    escape(p);
    assert.deepStrictEqual([...p.doc.querySelectorAll('.fw')], [a]);
    assert.strictEqual(p.doc.activeElement, a, 'back to the window under it');
    escape(p);
    assert.strictEqual(p.doc.querySelectorAll('.fw').length, 0);
    assert.strictEqual(p.doc.activeElement, p.opener, 'back to the control that opened them');
  });

  it('gives the focus back when its close button closes it', () => {
    const p = laidOut();
    const a = p.VT.float({ title: 'a', src: 'https://a.example/' });
    a.querySelector('[data-a="x"]').focus();
    a.querySelector('[data-a="x"]').click();
    assert.strictEqual(p.doc.activeElement, p.opener);
    escape(p); // nothing left to close: no error, focus stays
    assert.strictEqual(p.doc.activeElement, p.opener);
  });
});

describe('full screen', () => {
  it('leaves full screen when the page is in it', () => {
    const { w, VT, doc } = page();
    let left = 0;
    Object.defineProperty(doc, 'fullscreenElement', { value: doc.body, configurable: true });
    doc.exitFullscreen = () => { left++; return Promise.resolve(); };
    const el = doc.createElement('div');
    el.requestFullscreen = () => assert.fail('must not ask again');
    VT.fullscreen(el);
    assert.strictEqual(left, 1);
    assert.strictEqual(el.classList.contains('pseudo-fs'), false);
    assert.ok(w);
  });

  it('falls back to the pseudo-fs class when the browser has no request, and toggles it back', () => {
    const { VT, doc } = page();
    const el = doc.createElement('div');
    VT.fullscreen(el);
    assert.ok(el.classList.contains('pseudo-fs'));
    VT.fullscreen(el);
    assert.ok(!el.classList.contains('pseudo-fs'));
  });

  it('falls back when the browser refuses, by rejection or by throwing', async () => {
    const { VT, doc } = page();
    const a = doc.createElement('div');
    a.requestFullscreen = () => Promise.reject(new TypeError('denied'));
    const b = doc.createElement('div');
    b.webkitRequestFullscreen = () => { throw new Error('no'); };
    VT.fullscreen(a);
    VT.fullscreen(b);
    await new Promise((r) => setImmediate(r));
    assert.ok(a.classList.contains('pseudo-fs'));
    assert.ok(b.classList.contains('pseudo-fs'));
  });
});

describe('feed menu', () => {
  it('lists every feed that is not a link, in catalog order, with its category line', () => {
    const { w, VT } = page();
    const btn = w.document.createElement('button');
    w.document.body.appendChild(btn);
    const menu = VT.feedMenu(btn);
    assert.strictEqual(menu.className, 'fmenu');
    const field = menu.querySelector('input');
    assert.deepStrictEqual([field.type, field.placeholder], ['search', 'Find a live feed…']);
    const buttons = [...menu.querySelectorAll('.fl > button')];
    const expected = [...w.VT_FEEDS].filter((f) => f.type !== 'link');
    assert.ok(expected.length < w.VT_FEEDS.length, 'the catalog has link rows to leave out');
    assert.deepStrictEqual(buttons.map((b) => b.dataset.f), expected.map((f) => f.id));
    for (const [i, b] of buttons.entries()) {
      const f = expected[i];
      assert.strictEqual(b.querySelector('small').textContent, w.VT_FEED_CATS[f.cat]);
      assert.strictEqual(b.textContent, w.VT_FEED_CATS[f.cat] + f.title);
    }
  });

  it('filters on category label and title, and floats the chosen feed', () => {
    const { w, VT, doc } = page();
    const btn = doc.createElement('button');
    doc.body.appendChild(btn);
    const menu = VT.feedMenu(btn);
    const field = menu.querySelector('input');
    field.value = 'WATER & OC';
    field.dispatchEvent(new w.Event('input', { bubbles: true }));
    const visible = [...menu.querySelectorAll('[data-f]')].filter((b) => !b.hidden).map((b) => b.dataset.f);
    const sea = [...w.VT_FEEDS].filter((f) => f.type !== 'link' && f.cat === 'sea').map((f) => f.id);
    assert.ok(sea.length > 0);
    assert.deepStrictEqual(visible, sea);

    const floated = [];
    VT.float = (row) => floated.push(row);
    menu.querySelector(`[data-f="${sea[0]}"]`).click();
    assert.deepStrictEqual(floated.map((r) => r.id), [sea[0]]);
    assert.strictEqual(doc.querySelector('.fmenu'), null);
  });

  it('closes on a press outside, but not on the press that opened it', async () => {
    const { w, VT, doc } = page();
    const btn = doc.createElement('button');
    doc.body.appendChild(btn);
    VT.feedMenu(btn);
    doc.body.dispatchEvent(new w.Event('pointerdown', { bubbles: true }));
    assert.ok(doc.querySelector('.fmenu'), 'still open during the opening click');
    await new Promise((r) => setTimeout(r, 5));
    doc.querySelector('.fmenu input').dispatchEvent(new w.Event('pointerdown', { bubbles: true }));
    assert.ok(doc.querySelector('.fmenu'), 'a press inside keeps it');
    doc.body.dispatchEvent(new w.Event('pointerdown', { bubbles: true }));
    assert.strictEqual(doc.querySelector('.fmenu'), null);
  });
});
