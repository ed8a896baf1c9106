// Every empty state in one table: what the place says when a filter or a search
// leaves nothing, and the buttons that change it. The wall and the feed menu run
// their real scripts in jsdom; the bell atlas's words come from its own builders
// (its page in the browser is checked in tests/browser/empty-states.test.js).
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');
const { loadPage, WWW } = require('../load');
require('../../../www/js/core.js');
const A = require('../../../www/js/bells.js');

const WALL = fs.readFileSync(path.join(WWW, 'feeds.html'), 'utf8').replace(/<script[\s\S]*?<\/script>/g, '');
const WALL_JS = fs.readFileSync(path.join(WWW, 'js', 'feeds.js'), 'utf8');

// The wall with the catalog, an observer that watches nothing, and a stored list of own feeds.
function wall(mine = '[]') {
  const w = loadPage({
    html: WALL, url: 'http://127.0.0.1:27823/vantorel/feeds.html',
    scripts: ['data/feeds.js', 'js/core.js', 'js/icons.js', 'js/escape.js'],
    before(win) {
      win.localStorage.setItem('vt.myfeeds', mine);
      win.IntersectionObserver = class { observe() {} unobserve() {} };
    },
  });
  w.VT.recorder = () => {};
  w.eval(WALL_JS);
  const $ = (s) => w.document.querySelector(s);
  return {
    w, $,
    chip(key) { $(`#chips [data-c="${key}"]`).click(); },
    type(text) { $('#fq').value = text; $('#fq').dispatchEvent(new w.Event('input')); },
    empty: () => $('#wall > .empty'),
  };
}

function menu(query) {
  const w = loadPage({ scripts: ['data/feeds.js', 'js/core.js', 'js/icons.js', 'js/escape.js'] });
  const btn = w.document.createElement('button');
  w.document.body.appendChild(btn);
  const m = w.VT.feedMenu(btn);
  const field = m.querySelector('input');
  field.value = query;
  field.dispatchEvent(new w.Event('input', { bubbles: true }));
  return m.querySelector('.empty');
}

const frag = (html) => JSDOM.fragment(`<div>${html}</div>`).firstChild;
const buttons = (el) => [...el.querySelectorAll('button')].map((b) => b.textContent);

// [place, how it becomes empty, the words, the buttons]
const EMPTY = [
  ['wall, a search with no match', () => { const p = wall(); p.type('zz no such feed'); return p.empty(); },
    /^No feed matches “zz no such feed”\.$/, ['Clear the search']],
  ['wall, a search with no match in a category', () => { const p = wall(); p.chip('air'); p.type('sun now'); return p.empty(); },
    /^No feed in Air matches “sun now”\.$/, ['Clear the search', 'Search every category']],
  ['wall, "My feeds" with none added', () => { const p = wall(); p.chip('mine'); return p.empty(); },
    /^You have not added a feed of your own yet\. Add a live page with the form below: its address starts with https:\/\/, and it is kept in this browser only\.$/,
    ['Add a feed']],
  ['wall, "My feeds" with a search that none of them matches',
    () => { const p = wall('[{"u":"https://a.example/","t":"Mine"}]'); p.chip('mine'); p.type('<x>'); return p.empty(); },
    /^None of your feeds matches “<x>”\.$/, ['Clear the search', 'Search every category']],
  ['feed menu, a search with no match', () => menu('qqq'),
    /^No live feed matches “qqq”\. Try a shorter word or a category such as radar, satellite or radio; the live wall lists every feed\.$/, []],
  ['bell atlas, every kind switched off', () => frag(A.emptyHtml(false, 15)).firstChild,
    /^Every kind of tower is switched off under Show, so the map and this list are empty\. Tick standing, ruin or gone to see towers again\.$/,
    ['Show every kind']],
  ['bell atlas, every source switched off', () => frag(A.emptyHtml(true, 0)).firstChild,
    /^Every source is switched off under From, so the map and this list are empty\. Tick at least one source to see towers again\.$/,
    ['Use every source']],
  ['bell atlas, a search with no match', () => frag(A.listHtml([], [], [])).querySelector('.empty'),
    /^No tower matches this search\. Check the spelling, search for fewer words, or tick more kinds and sources above\.$/, []],
];

describe('empty states', () => {
  for (const [place, make, words, acts] of EMPTY) {
    it(place, () => {
      const el = make();
      assert.ok(el, 'there is a message');
      assert.strictEqual(el.hidden, false);
      const text = el.querySelector('p') ? el.querySelector('p').textContent : el.textContent;
      assert.match(text, words);
      assert.deepStrictEqual(buttons(el), acts);
    });
  }

  it('no message while something is shown', () => {
    const p = wall();
    assert.strictEqual(p.empty(), null);
    p.type('zz no such feed');
    p.type('sun');
    assert.strictEqual(p.empty(), null);
    assert.ok(p.w.document.querySelector('#wall article.feed'));
    assert.strictEqual(menu('radar').hidden, true);
    assert.strictEqual(A.emptyHtml(true, 1), '');
  });

  it('the wall\'s buttons undo what emptied it', () => {
    const p = wall();
    p.chip('air');
    p.type('sun now');
    p.empty().querySelector('[data-e="all"]').click();
    assert.strictEqual(p.$('#chips [data-c="all"]').getAttribute('aria-pressed'), 'true');
    assert.ok(p.$('#f-sdo'), 'the search now finds the Sun in every category');
    p.type('zz');
    p.empty().querySelector('[data-e="clear"]').click();
    assert.strictEqual(p.$('#fq').value, '');
    assert.strictEqual(p.w.document.activeElement, p.$('#fq'));
    assert.strictEqual(p.empty(), null);
    p.chip('mine');
    p.empty().querySelector('[data-e="add"]').click();
    assert.strictEqual(p.w.document.activeElement, p.$('#add').elements.t);
  });
});
