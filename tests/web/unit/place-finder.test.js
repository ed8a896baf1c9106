// Places from the geocoder: only when a search is submitted, at most one request a
// second, each answer kept for the session. The search field runs in jsdom with the
// real scripts; the geocoder and the clock are fakes the test drives.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');
const { installClock } = require('./engine-fakes');
const placeFinder = require('../../../www/js/place-finder.js');

const ANSWERS = { Paris: [{ lat: '48.85', lon: '2.35' }], Oslo: [{ lat: '59.91', lon: '10.75' }], Atlantis: [] };
const HTML = '<!doctype html><html><body><div class="stage"><div class="tools"><form id="find">' +
  '<input name="q" type="search"></form></div></div><div id="card" hidden></div></body></html>';

// The globe's search field over a few layer points, with a geocoder that answers from
// ANSWERS (or fails when told) and notes when each request was sent.
function field({ store = null, fail = false } = {}) {
  const w = loadPage({ html: HTML, scripts: ['js/core.js', 'js/icons.js', 'js/escape.js', 'js/notice.js',
    'js/find-layers.js', 'js/place-finder.js', 'js/find-box.js'] });
  const clock = installClock(w);
  const asked = [], flown = [], opened = [];
  const notice = w.VT.notice(w.document.querySelector('.tools'));
  const engine = { data: { planes: [{ name: 'DLH4AB', terms: 'DLH4AB D-AIBL A20N', lat: 50, lng: 8 }] } };
  w.VT.findBox(w.document.getElementById('find'), {
    engine, notice, stays: 'the globe',
    flyTo: (lat, lng) => flown.push([lat, lng]),
    open: (p) => opened.push(p.name),
    finder: w.VT.placeFinder({
      address: (q) => 'geo:' + q,
      fetch: (url) => {
        asked.push([url, clock.now]);
        if (fail) return Promise.reject(new Error('refused'));
        const q = url.slice(4);
        return Promise.resolve({ ok: true, json: () => Promise.resolve(ANSWERS[q]) });
      },
      now: () => clock.now,
      later: (fn, ms) => w.setTimeout(fn, ms),
      store,
    }),
  });
  const input = w.document.querySelector('#find input');
  const type = (text) => { input.value = text; input.dispatchEvent(new w.Event('input', { bubbles: true })); };
  const submit = (text) => { type(text); w.document.getElementById('find').dispatchEvent(new w.Event('submit', { cancelable: true })); };
  const said = () => { const b = w.document.querySelector('.notice'); return b && !b.hidden ? b.firstChild.textContent : null; };
  return { w, clock, asked, flown, opened, type, submit, said };
}

describe('places from the geocoder', () => {
  it('is asked only when the search is submitted', async () => {
    const f = field();
    for (const t of ['P', 'Pa', 'Par', 'Pari', 'Paris']) f.type(t);
    await f.clock.advance(5000);
    assert.deepStrictEqual(f.asked, []);
    f.submit('Paris');
    await f.clock.advance(0);
    assert.deepStrictEqual(f.asked, [['geo:Paris', 5000]]);
    assert.deepStrictEqual(f.flown, [[48.85, 2.35]]);
    assert.strictEqual(f.said(), null);
  });

  it('is asked at most once a second, and each text only once in the session', async () => {
    const store = new Map();
    const session = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)) };
    const f = field({ store: session });
    f.submit('Paris');
    f.submit('Oslo');
    f.submit('Paris');
    await f.clock.advance(0);
    await f.clock.advance(400);
    f.submit('Atlantis');
    await f.clock.advance(3000);
    assert.deepStrictEqual(f.asked, [['geo:Paris', 0], ['geo:Oslo', 1000], ['geo:Atlantis', 2000]]);
    assert.strictEqual(f.said(), 'Nothing found for \'Atlantis\'');
    // A new page in the same session asks nothing it was answered before.
    const again = field({ store: session });
    again.submit('Oslo');
    await again.clock.advance(0);
    again.submit('Atlantis');
    await again.clock.advance(3000);
    assert.deepStrictEqual(again.asked, []);
    assert.deepStrictEqual(again.flown, [[59.91, 10.75]]);
    assert.strictEqual(again.said(), 'Nothing found for \'Atlantis\'');
  });

  it('says when the geocoder does not answer, and asks again next time', async () => {
    const f = field({ fail: true });
    f.submit('Paris');
    await f.clock.advance(0);
    assert.strictEqual(f.said(), 'The place search is not answering, so the globe stays where it is. Try again in a minute.');
    f.submit('Paris');
    await f.clock.advance(1000);
    assert.strictEqual(f.asked.length, 2);
    assert.deepStrictEqual(f.flown, []);
  });

  it('lists what the layers hold as the user types, and opens a match', async () => {
    const f = field();
    f.type('d-aibl');
    const res = f.w.document.getElementById('findres');
    assert.strictEqual(res.hidden, false);
    assert.strictEqual(res.querySelector('.find-h').textContent, 'Aircraft');
    res.querySelector('button[data-g]').click();
    assert.deepStrictEqual([f.opened, f.flown, res.hidden], [['DLH4AB'], [[50, 8]], true]);
    // Found on a layer though not as a place: no "nothing found".
    f.submit('DLH4AB');
    await f.clock.advance(0);
    assert.strictEqual(f.said(), null);
  });
});

describe('the geocoder\'s answer', () => {
  const cases = [
    ['the first place found', [{ lat: '48.85', lon: '2.35' }, { lat: '0', lon: '0' }], { lat: 48.85, lng: 2.35 }],
    ['nothing found', [], null],
    ['an answer that is not a list', { error: 'x' }, null],
    ['a place without coordinates', [{ lat: 'north', lon: '2' }], null],
    ['no answer at all', null, null],
  ];
  for (const [label, list, want] of cases) it(label, () => assert.deepStrictEqual(placeFinder.placeOf(list), want));
});
