// The bell atlas's texts and markup: summary line, filter boxes, result list,
// bell card with its links, the live look-up's query and rows, and the bell strike.
'use strict';
process.env.TZ = 'Asia/Kolkata'; // UTC+05:30: the build date is the local one
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { JSDOM } = require('jsdom');
const { VT } = require('../../../www/js/core.js');
require('../../../www/js/icons.js');
const A = require('../../../www/js/bells.js');
const { shown } = require('./icon-text');

const H = VT.HOSTS;
const frag = (html) => JSDOM.fragment(`<div>${html}</div>`).firstChild;
const row = (over = {}) => {
  const r = [51.50735, -0.12776, 'St Mary', 0, 7, '', '', '', '', '', '', ''];
  for (const k of Object.keys(over)) r[k] = over[k];
  return r;
};

describe('summary line', () => {
  const doc = { status: ['standing', 'ruin', 'moved'], built: 1766000000, sources: ['OpenStreetMap', 'Dove’s <Guide>'], t: [1, 2, 3, 4, 5].map(() => []) };
  const el = frag(A.summaryHtml(doc, doc.status, { standing: 3, ruin: 1 }));

  it('leads with the total in bold and one coloured span per status, in list order', () => {
    assert.strictEqual(el.querySelector('b').textContent, '5');
    const spans = [...el.querySelectorAll(':scope > span')];
    assert.deepStrictEqual(spans.map((s) => s.textContent), ['● 3 standing', '● 1 ruin', '● 0 moved']);
    assert.deepStrictEqual(spans.map((s) => s.getAttribute('style')), ['color:#f4d35e', 'color:#ee964b', null]);
    assert.ok(el.textContent.startsWith('5 bell towers on record · ● 3 standing · ● 1 ruin · ● 0 moved'));
  });

  it('names the build date and the sources, escaped, on a small line', () => {
    const small = el.querySelector('small');
    // Built 2025-12-17T19:33:20Z, which is the 18th in this zone.
    assert.match(small.textContent, /^Inventory built 18 Dec( 2025)? from OpenStreetMap, Dove’s <Guide>$/);
  });

  it('says how to use the live look-up when there is no inventory', () => {
    const n = frag(A.notBuiltHtml());
    assert.strictEqual(n.textContent, 'The worldwide inventory has not been built on this server yet. Zoom in anywhere and press ' +
      'Look up live from OpenStreetMap to see the bell towers there right now.');
    assert.strictEqual(n.querySelector('b').textContent, 'Look up live from OpenStreetMap');
  });
});

describe('inventory that could not be fetched', () => {
  it('says so, that it loads by itself, and why underneath', () => {
    const n = frag(A.awayHtml('You are offline. This loads when the connection is back. (Failed <to> fetch)'));
    assert.strictEqual(n.querySelector('b').textContent, 'The bell tower inventory could not be fetched.');
    assert.match(n.textContent, /It loads here by itself when the connection is back\./);
    assert.strictEqual(n.querySelector('small').textContent, 'You are offline. This loads when the connection is back. (Failed <to> fetch)');
    assert.doesNotMatch(n.textContent, /not been built/);
  });
});

describe('filter boxes', () => {
  const el = frag(A.filtersHtml(['standing', 'gone', 'a"b']));
  it('offers one ticked box per status, then one per source in bit order', () => {
    assert.deepStrictEqual([...el.querySelectorAll('.bf-h')].map((h) => h.textContent), ['Show', 'From']);
    // Each block is a fieldset named by its legend, holding its boxes.
    assert.deepStrictEqual([...el.querySelectorAll('fieldset')].map((f) => [f.querySelector(':scope > legend').textContent,
      f.querySelectorAll('input[type="checkbox"]').length]), [['Show', 3], ['From', 4]]);
    const st = [...el.querySelectorAll('[data-st]')];
    assert.deepStrictEqual(st.map((b) => b.getAttribute('data-st')), ['standing', 'gone', 'a"b']);
    assert.deepStrictEqual(st.map((b) => b.closest('label').textContent.trim()), ['● standing', '● gone', '● a"b']);
    const src = [...el.querySelectorAll('[data-src]')];
    assert.deepStrictEqual(src.map((b) => b.getAttribute('data-src')), ['1', '2', '4', '8']);
    assert.deepStrictEqual(src.map((b) => b.closest('label').textContent.trim()),
      ['OpenStreetMap', 'Wikidata', 'Dove’s Guide', 'OpenHistoricalMap']);
    assert.ok([...el.querySelectorAll('input')].every((b) => b.checked && b.type === 'checkbox'));
  });

  it('gives each status name one box, whatever the name', () => {
    const cases = [
      [['standing', 'ruin', 'standing'], ['standing', 'ruin']],
      [['constructor', 'toString', 'gone', 'toString'], ['constructor', 'toString', 'gone']],
    ];
    for (const [status, want] of cases) {
      const boxes = [...frag(A.filtersHtml(status)).querySelectorAll('[data-st]')];
      assert.deepStrictEqual(boxes.map((b) => b.getAttribute('data-st')), want, status.join());
    }
  });
});

describe('result list', () => {
  const status = ['standing', 'ruin'];
  it('lists at most 300 buttons with name, place, status and detail', () => {
    const rows = [];
    for (let i = 0; i < 301; i++) rows.push(row({ 2: i === 0 ? '' : `T<${i}>`, 3: i % 2, 6: i === 1 ? 'built 1200' : '', 7: i === 1 ? 'Ely' : '' }));
    const el = frag(A.listHtml(rows.map((_, i) => i), rows, status));
    assert.strictEqual(el.querySelector('.bl-n').textContent, '301 matches (first 300 listed)');
    const buttons = el.querySelectorAll('button[data-i]');
    assert.strictEqual(buttons.length, 300);
    assert.strictEqual(buttons[0].querySelector('b').textContent, 'Bell tower');
    assert.strictEqual(buttons[0].querySelector('small').textContent, 'standing');
    assert.strictEqual(buttons[1].querySelector('b').textContent, 'T<1>');
    assert.strictEqual(buttons[1].querySelector('small').textContent, 'Ely · ruin · built 1200');
    assert.strictEqual(buttons[299].getAttribute('data-i'), '299');
  });
});

describe('bell card links', () => {
  it('gives the reference links, the article and the three map links in order', () => {
    const r = row({ 5: 'osm:w1001|bogus:1|ohm:r7|wd:Q90001|dove:123|osm:x9|osm:', 11: 'St Mary’s, Ely (town)' });
    assert.deepStrictEqual(A.links(r), [
      ['OpenStreetMap', `${H.osm}/way/1001`],
      ['OpenHistoricalMap', `${H.ohm}/relation/7`],
      ['Wikidata', `${H.wikidata}/wiki/Q90001`],
      ['Dove’s Guide', `${H.doves}/tower/123`],
      ['Wikipedia', `${H.wikipedia}/wiki/St_Mary%E2%80%99s%2C_Ely_(town)`],
      ['Google Maps', `${H.googleMaps}/maps/search/?api=1&query=51.50735,-0.12776`],
      ['Street View', `${H.googleMaps}/maps/@?api=1&map_action=pano&viewpoint=51.50735,-0.12776`],
      ['On the Vantorel globe', 'globe.html#51.50735,-0.12776,0.08'],
    ]);
  });

  it('keeps every digit of the position and a value after a second colon', () => {
    const links = A.links(row({ 0: 1.123456789, 1: -2.5, 5: 'dove:a:b/c' }));
    assert.deepStrictEqual(links[0], ['Dove’s Guide', `${H.doves}/tower/a%3Ab%2Fc`]);
    assert.strictEqual(links[links.length - 1][1], 'globe.html#1.123456789,-2.5,0.08');
  });
});

describe('bell card', () => {
  const card = (r, st) => frag(A.cardHtml(r, st));

  it('shows badge, heading, place, detail, count with tenor, picture and sources', () => {
    const el = card(row({ 2: 'Église <b>Sainte</b>', 4: 5, 6: 'built 1726', 7: 'Reims', 8: 12, 9: 'D', 10: 'Tower & bells.jpg' }), 'standing');
    assert.strictEqual(el.querySelector('button.x').getAttribute('aria-label'), 'Close');
    assert.strictEqual(shown(el.querySelector('button.x')), '[close]');
    const badge = el.querySelector('.bbadge');
    assert.strictEqual(badge.textContent, 'standing');
    assert.strictEqual(badge.getAttribute('style'), 'background:#f4d35e');
    assert.strictEqual(el.querySelector('h2').textContent, 'Église <b>Sainte</b>');
    assert.deepStrictEqual([...el.querySelectorAll(':scope > p')].map((p) => p.textContent),
      ['Reims', 'built 1726', '12 bells · tenor D', '51.50735, -0.12776 · sources: OpenStreetMap, Dove’s Guide']);
    const img = el.querySelector('img');
    assert.strictEqual(img.getAttribute('src'), `${H.commons}/wiki/Special:FilePath/Tower%20%26%20bells.jpg?width=480`);
    assert.strictEqual(img.getAttribute('loading'), 'lazy');
    assert.strictEqual(img.getAttribute('alt'), '');
    assert.strictEqual(shown(el.querySelector('[data-a="ring"]')), '[bell] Ring a bell (tenor note)');
  });

  it('reads one bell for 1 and "1", and leaves out what the row lacks', () => {
    const cases = [
      [{ 8: 1 }, '1 bell'],
      [{ 8: '1' }, '1 bell'],
      [{ 8: '3' }, '3 bells'],
      [{ 8: 0 }, '0 bells'],
      [{ 8: 2, 9: 'E♭' }, '2 bells · tenor E♭'],
    ];
    for (const [over, want] of cases) assert.strictEqual(card(row(over), 'gone').querySelector('p b').parentNode.textContent, want);
    const bare = card(row({ 2: '' }), 'moved');
    assert.strictEqual(bare.querySelector('h2').textContent, 'Bell tower');
    assert.strictEqual(bare.querySelector('.bbadge').getAttribute('style'), null);
    assert.strictEqual(bare.querySelector('img'), null);
    assert.deepStrictEqual([...bare.querySelectorAll(':scope > p')].map((p) => p.textContent),
      ['51.50735, -0.12776 · sources: OpenStreetMap, Wikidata, Dove’s Guide']);
    assert.strictEqual(shown(bare.querySelector('[data-a="ring"]')), '[bell] Ring a bell');
  });

  it('opens outside links in a new tab without an opener and the globe in the same tab', () => {
    const links = [...card(row({ 5: 'osm:n5' }), 'ruin').querySelectorAll('.acts a')];
    assert.deepStrictEqual(links.map((a) => a.textContent), ['OpenStreetMap', 'Google Maps', 'Street View', 'On the Vantorel globe']);
    for (const a of links.slice(0, 3)) {
      assert.strictEqual(a.getAttribute('target'), '_blank');
      assert.strictEqual(a.getAttribute('rel'), 'noopener');
    }
    assert.strictEqual(links[3].getAttribute('target'), null);
    assert.strictEqual(links[3].getAttribute('href'), 'globe.html#51.50735,-0.12776,0.08');
  });
});

describe('live look-up', () => {
  it('asks for the seven tag filters in the box with four decimals and no limit', () => {
    const q = A.liveQuery({ s: 48.1, w: 11.123456, n: 48.25, e: 11.7 });
    const box = '(48.1000,11.1235,48.2500,11.7000);';
    assert.strictEqual(q, '[out:json][timeout:50];(' +
      `nwr["tower:type"="bell_tower"]${box}nwr["building"="bell_tower"]${box}nwr["building"="campanile"]${box}` +
      `nwr["man_made"="campanile"]${box}nwr["was:tower:type"="bell_tower"]${box}` +
      `nwr["demolished:tower:type"="bell_tower"]${box}nwr["destroyed:tower:type"="bell_tower"]${box}` +
      ');out center tags;');
  });

  const boxes = [
    ['inside the world', { s: 10, w: 20, n: 11, e: 21 }, [[10, 20, 11, 21]]],
    ['across the antimeridian from the east (179.95° E)', { s: -18.2, w: 179.7, n: -17.8, e: 180.2 }, [[-18.2, 179.7, -17.8, 180], [-18.2, -180, -17.8, -179.8]]],
    ['across it from the west', { s: -18.2, w: -180.3, n: -17.8, e: -179.9 }, [[-18.2, 179.7, -17.8, 180], [-18.2, -180, -17.8, -179.9]]],
    ['a copy of the world further east', { s: 0, w: 370, n: 1, e: 371 }, [[0, 10, 1, 11]]],
    ['wider than the world', { s: -95, w: -200, n: 95, e: 200 }, [[-90, -180, 90, 180]]],
  ];
  for (const [label, b, want] of boxes) {
    it(`boxes ${label}`, () => {
      const got = A.liveBoxes(b).map((x) => [x.s, x.w, x.n, x.e].map((v) => Math.round(v * 1e6) / 1e6));
      assert.deepStrictEqual(got, want);
    });
  }
  it('asks both boxes across the antimeridian, never a longitude past 180', () => {
    const q = A.liveQuery({ s: -18.2, w: 179.7, n: -17.8, e: 180.2 });
    assert.strictEqual(q.split('(-18.2000,179.7000,-17.8000,180.0000);').length - 1, 7);
    assert.strictEqual(q.split('(-18.2000,-180.0000,-17.8000,-179.8000);').length - 1, 7);
    assert.ok(!/18[1-9]\.|180\.[0-9]*[1-9]/.test(q), q);
  });

  it('turns elements into live rows', () => {
    const answer = { elements: [
      { type: 'node', id: 11, lat: 1, lon: 2, tags: { name: 'N', 'name:en': 'E', start_date: '1300', 'addr:city': 'Town', bells: '8',
        wikimedia_commons: 'File:Tower.jpg', wikipedia: 'en:St Mary, Ely' } },
      { type: 'way', id: 22, center: { lat: 3, lon: 4 }, tags: { 'name:en': 'English', ruins: 'yes' } },
      { type: 'relation', id: 33, center: { lat: 5, lon: 6 }, tags: { historic: 'ruins', wikimedia_commons: 'Category:X', wikipedia: 'de:Turm' } },
      { type: 'way', id: 44 },
      { type: 'node', id: 55, lat: 7, lon: 8 },
    ] };
    assert.deepStrictEqual(A.liveRows(answer), [
      [1, 2, 'N', 'standing', 1, 'osm:n11', 'built 1300', 'Town', '8', '', 'Tower.jpg', 'St Mary, Ely'],
      [3, 4, 'English', 'ruin', 1, 'osm:w22', '', '', '', '', '', ''],
      [5, 6, 'Bell tower', 'ruin', 1, 'osm:r33', '', '', '', '', 'Category:X', 'de:Turm'],
      [7, 8, 'Bell tower', 'standing', 1, 'osm:n55', '', '', '', '', '', ''],
    ]);
    assert.deepStrictEqual(A.liveRows({}), []);
    assert.deepStrictEqual(A.liveRows(null), []);
  });

  it('calls a tower gone by its lifecycle prefixes before ruins', () => {
    const cases = [
      [{ 'was:tower:type': 'bell_tower', ruins: 'yes' }, 'gone'],
      [{ 'demolished:building': 'yes' }, 'gone'],
      [{ 'destroyed:name': 'x' }, 'gone'],
      [{ 'razed:x': '1' }, 'gone'],
      [{ 'removed:x': '1' }, 'gone'],
      [{ wasteland: 'yes', 'was_x:y': '1' }, 'standing'],   // the prefix needs its colon
      [{ historic: 'ruins' }, 'ruin'],
      [{ ruins: 'no' }, 'standing'],
      [{}, 'standing'],
    ];
    for (const [tags, want] of cases) assert.strictEqual(A.liveStatus(tags), want, JSON.stringify(tags));
  });
});

describe('bell strike', () => {
  // A recording stand-in for the Web Audio graph.
  function fakeAudio() {
    const made = [];
    const param = () => { const p = { value: 0, calls: [] };
      for (const m of ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime']) p[m] = (...a) => p.calls.push([m, ...a]);
      return p; };
    class Ctx {
      constructor() { made.push(this); this.currentTime = 10; this.destination = {}; this.state = 'running'; this.nodes = []; }
      createGain() { const g = { gain: param(), connect: (to) => { g.to = to; } }; this.nodes.push(g); return g; }
      createOscillator() { const o = { frequency: param(), connect: (to) => { o.to = to; }, start: (t) => { o.t0 = t; }, stop: (t) => { o.t1 = t; } };
        this.nodes.push(o); return o; }
    }
    return { Ctx, made };
  }

  it('strikes eight partials under one 0.25 master gain on one audio context', () => {
    const { Ctx, made } = fakeAudio();
    const saved = globalThis.AudioContext;
    globalThis.AudioContext = undefined;
    globalThis.webkitAudioContext = Ctx;   // only the prefixed constructor
    try {
      const ctx = A.strike(220);
      A.strike(220);
      assert.strictEqual(made.length, 1);
      const oscs = ctx.nodes.filter((n) => n.frequency).slice(0, 8);
      const gains = ctx.nodes.filter((n) => n.gain).slice(0, 9);
      const master = gains[0];
      assert.strictEqual(master.gain.value, 0.25);
      assert.strictEqual(master.to, ctx.destination);
      assert.deepStrictEqual(oscs.map((o) => o.frequency.value), [110, 220, 264, 330, 440, 550, 660, 880]);
      const [hum, humGain] = [oscs[0], gains[1]];
      assert.strictEqual(hum.to, humGain);
      assert.strictEqual(humGain.to, master);
      assert.deepStrictEqual(humGain.gain.calls, [
        ['setValueAtTime', 0, 10], ['linearRampToValueAtTime', 1, 10.006], ['exponentialRampToValueAtTime', 0.0001, 10 + 1.6 * 4.5]]);
      assert.strictEqual(hum.t0, 10);
      assert.ok(Math.abs(hum.t1 - (10 + 1.7 * 4.5)) < 1e-9);
      assert.deepStrictEqual(gains.slice(1).map((g) => g.gain.calls[1][1]), [1, 0.8, 0.55, 0.4, 0.7, 0.25, 0.2, 0.12]);
      assert.strictEqual(ctx.nodes.length, 2 * 17, 'two strikes, seventeen nodes each');
    } finally {
      globalThis.AudioContext = saved;
      delete globalThis.webkitAudioContext;
    }
  });
});
