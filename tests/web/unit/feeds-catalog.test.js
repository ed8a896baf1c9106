// The live feed catalog as the pages load it: categories, rows, counts and addresses.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const w = loadPage({ scripts: ['data/feeds.js'] });
const FEEDS = [...w.VT_FEEDS];
const CATS = w.VT_FEED_CATS;
const byId = Object.fromEntries(FEEDS.map((r) => [r.id, r]));

function count(key) {
  const n = {};
  for (const r of FEEDS) n[r[key]] = (n[r[key]] || 0) + 1;
  return n;
}

describe('feed categories', () => {
  it('are the eight keys with their labels, in chip order', () => {
    assert.deepStrictEqual(Object.entries(CATS), [
      ['sky', 'Weather radar & sky'], ['sat', 'Satellite eyes'], ['air', 'Air'],
      ['sea', 'Water & ocean'], ['earth', 'Earth & ground'], ['space', 'Sun & space'],
      ['radio', 'Radio & frequencies'], ['bells', 'Bells']]);
  });
});

describe('feed rows', () => {
  it('number 62 with 33 frames, 5 pictures and 24 links', () => {
    assert.strictEqual(FEEDS.length, 62);
    assert.deepStrictEqual(count('type'), { frame: 33, img: 5, link: 24 });
  });

  it('are grouped by category in category order, with the listed counts', () => {
    assert.deepStrictEqual(count('cat'), { sky: 10, sat: 8, air: 7, sea: 9, earth: 5, space: 8, radio: 13, bells: 2 });
    const order = Object.keys(CATS);
    const seq = FEEDS.map((r) => order.indexOf(r.cat));
    assert.ok(seq.every((v, i) => v >= 0 && (i === 0 || v >= seq[i - 1])), 'rows out of category order');
  });

  it('come in file order with their keys and types', () => {
    const expected = 'windy-radar windy-sat windy-wind rainviewer ventusky nws nullschool blitzortung lightningmaps zoomearth ' +
      'worldview slider eumetsat himawari eyes stuffinspace satmap iss ' +
      'airplaneslive adsblol adsbx fr24 opensky liveatc gpsjam ' +
      'vesselfinder marinetraffic myshiptracking hfradar nullschool-ocean orcasound ndbc cables tsunami ' +
      'usgs emsc seismon rshake firms aurora-n aurora-s sdo soho schumann swpc gci haarp ' +
      'radiogarden kiwimap websdr twente pskreporter wspr rbn aprs broadcastify cellmapper wigle fcc priyom bellatlas dove';
    assert.deepStrictEqual(FEEDS.map((r) => r.id), expected.split(' '));
    const links = 'zoomearth himawari fr24 opensky liveatc marinetraffic myshiptracking ndbc tsunami swpc gci haarp ' +
      'radiogarden kiwimap websdr twente rbn aprs broadcastify cellmapper wigle fcc priyom dove';
    const imgs = 'aurora-n aurora-s sdo soho schumann';
    for (const r of FEEDS) {
      const t = links.split(' ').includes(r.id) ? 'link' : imgs.split(' ').includes(r.id) ? 'img' : 'frame';
      assert.strictEqual(r.type, t, r.id);
    }
  });

  it('each have a clean unique key, a title, a source page and one sentence', () => {
    assert.strictEqual(new Set(FEEDS.map((r) => r.id)).size, FEEDS.length);
    for (const r of FEEDS) {
      assert.match(r.id, /^[a-z0-9-]+$/);
      assert.ok(r.title && typeof r.title === 'string', r.id);
      assert.ok(r.url, r.id + ' has no url');
      assert.match(r.desc, /^[^.]*\S.*[.)]$/s, r.id);
      assert.ok(!/\.\s+[A-Z]/.test(r.desc), r.id + ' desc is more than one sentence');
      for (const a of [r.src, r.url]) {
        if (a) assert.match(a, /^(https?:\/\/[a-z0-9.-]+(:\d+)?\/|[a-z][a-z0-9/._-]*\.(html|php))/, r.id + ': ' + a);
      }
    }
  });

  it('name each service without its domain ending', () => {
    for (const r of FEEDS) assert.doesNotMatch(r.title, /\b[a-z0-9-]+\.[a-z]{2,}\b/i, r.id);
  });

  it('write the names of the services as the services do', () => {
    assert.deepStrictEqual(['lightningmaps', 'satmap', 'websdr'].map((id) => byId[id].title),
      ['LightningMaps', 'satellitemap', 'WebSDR']);
  });

  it('have an empty src exactly when they are links, and every only on pictures', () => {
    for (const r of FEEDS) {
      assert.strictEqual(r.src === '', r.type === 'link', r.id);
      assert.strictEqual('every' in r, r.type === 'img', r.id);
    }
    assert.deepStrictEqual(FEEDS.filter((r) => r.type === 'img').map((r) => [r.id, r.every]),
      [['aurora-n', 300], ['aurora-s', 300], ['sdo', 900], ['soho', 900], ['schumann', 1800]]);
  });
});

describe('rows given in full', () => {
  const cases = [
    ['windy-radar', 'sky', 'frame', 'Windy: weather radar',
      /^https:\/\/[^/]+\/embed\.html\?type=map&location=coordinates&metricRain=default&metricTemp=default&metricWind=default&zoom=4&overlay=radar&product=radar&level=surface&lat=39&lon=-96$/,
      /^https:\/\/[^/]+\/-Weather-radar-radar$/, 'Live radar mosaic with the whole Windy toolbox.'],
    ['nullschool', 'sky', 'frame', null, /^https:\/\/[^/]+\/#current\/wind\/surface\/level\/orthographic=-95,30,500$/,
      /^https:\/\/[^/]+\/$/, 'Animated winds on a globe; change to ocean, chemistry or particulates.'],
    ['iss', 'sat', 'frame', 'NASA live (ISS views when on air)',
      /^https:\/\/[^/]+\/embed\/live_stream\?channel=UCLA_DiR1FfKNvjuUpBHmylQ$/, /^https:\/\/[^/]+\/@NASA\/streams$/,
      'NASA’s live stream on YouTube.'],
    ['fr24', 'air', 'link', 'Flightradar24', /^$/, /^https:\/\/[^/]+\/$/, 'Popular flight tracker (does not allow embedding).'],
    ['vesselfinder', 'sea', 'frame', 'VesselFinder: ships live (AIS)', /^embed\/vesselfinder\.html$/, /^https:\/\/[^/]+\/$/,
      'Ships broadcasting AIS on VHF 161.975 and 162.025 MHz.'],
    ['hfradar', 'sea', 'frame', 'US coastal HF radar (ocean currents)', /^https:\/\/[^/]+\/$/,
      /^https:\/\/[^/]+\/project\/hf-radar\/$/, 'Shore radars at 5–25 MHz that measure surface currents.'],
    ['aurora-n', 'space', 'img', 'Aurora forecast: north', /^https:\/\/[^/]+\/images\/animations\/ovation\/north\/latest\.jpg$/,
      /^https:\/\/[^/]+\/products\/aurora-30-minute-forecast$/, 'NOAA OVATION model, 30 minutes ahead.'],
    ['sdo', 'space', 'img', 'The Sun now (SDO, 193 Å)', /^https:\/\/[^/]+\/assets\/img\/latest\/latest_1024_0193\.jpg$/,
      /^https:\/\/[^/]+\/data\/$/, 'Solar Dynamics Observatory, extreme ultraviolet.'],
    ['schumann', 'space', 'img', 'Schumann resonance (Tomsk)', /^proxy\.php\?k=schumann$/, /^http:\/\/[^/]+\/\?page_id=7$/,
      'Earth’s 7.83 Hz heartbeat and its harmonics, from Tomsk State University.'],
    ['bellatlas', 'bells', 'frame', 'Vantorel Bell Tower Atlas', /^bells\.html$/, /^bells\.html$/,
      'Every recorded bell tower, standing and gone.'],
  ];
  for (const [id, cat, type, title, src, url, desc] of cases) {
    it(id, () => {
      const r = byId[id];
      assert.strictEqual(r.cat, cat);
      assert.strictEqual(r.type, type);
      if (title) assert.strictEqual(r.title, title);
      assert.match(r.src, src);
      assert.match(r.url, url);
      assert.strictEqual(r.desc, desc);
    });
  }

  it('nullschool frames the root of the map its url names', () => {
    assert.strictEqual(byId.nullschool.src.split('#')[0], byId.nullschool.url);
    assert.match(byId.nullschool.title, /: wind on the globe$/);
  });
});

describe('other rows\u2019 source paths', () => {
  const path = (id) => { const u = new URL(byId[id].src); return u.pathname + u.search + u.hash; };
  const windy = '/embed.html?type=map&location=coordinates&metricRain=default&metricTemp=default&metricWind=default';
  const cases = [
    ['windy-sat', windy + '&zoom=3&overlay=satellite&product=satellite&level=surface&lat=30&lon=-60'],
    ['windy-wind', windy + '&zoom=3&overlay=wind&product=ecmwf&level=surface&lat=35&lon=-40'],
    ['rainviewer', '/map.html?loc=38,-95,4&oFa=0&oC=1&oU=0&oCS=1&oF=0&oAP=1&c=3&o=83&lm=1&layer=radar&sm=1&sn=1'],
    ['ventusky', '/?p=39;-96;4&l=radar'],
    ['blitzortung', '/#3/40/-95'],
    ['worldview', '/?em=true&l=GOES-East_ABI_GeoColor,GOES-West_ABI_GeoColor,Coastlines_15m&v=-180,-60,0,70'],
    ['eumetsat', '/productviewer'], ['eyes', '/apps/earth/'],
    ['nullschool-ocean', '/#current/ocean/surface/currents/orthographic=-40,20,400'],
    ['usgs', '/earthquakes/map/'], ['emsc', '/realtime.html'], ['seismon', '/seismon/'], ['firms', '/map/'],
    ['aurora-s', '/images/animations/ovation/south/latest.jpg'], ['soho', '/data/realtime/c3/1024/latest.jpg'],
    ['pskreporter', '/pskmap.html'],
    ...'nws lightningmaps slider stuffinspace satmap airplaneslive adsblol adsbx gpsjam orcasound cables rshake wspr'
      .split(' ').map((id) => [id, '/']),
  ];
  for (const [id, p] of cases) it(id, () => assert.strictEqual(path(id), p));

  it('nullschool-ocean and aurora-s share the hosts of nullschool and aurora-n', () => {
    assert.strictEqual(new URL(byId['nullschool-ocean'].src).host, new URL(byId.nullschool.src).host);
    assert.strictEqual(new URL(byId['aurora-s'].src).host, new URL(byId['aurora-n'].src).host);
  });
});
