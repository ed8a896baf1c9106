// Point sources: the readers of every source on small hand-made fixtures, the
// facilities and bell selections, the Overpass mirrors and the osm loaders.
'use strict';
process.env.TZ = 'Asia/Kolkata'; // UTC+05:30: a card's time is local and names the zone
const { describe, it, beforeEach } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { VT, internals } = require('../../../www/js/core.js');
const { loadPage, coreInternals } = require('../load');

const FIX = path.resolve(__dirname, '..', '..', 'fixture', 'web', 'core');
const fixture = (name) => fs.readFileSync(path.join(FIX, name), 'utf8');
const near = (a, b, tol = 1e-4) => assert.ok(Math.abs(a - b) <= tol, `${a} is not within ${tol} of ${b}`);

// A page whose VT.get answers from a table and records what was asked.
function pageWithGet(answer) {
  const w = loadPage({ scripts: ['js/core.js'] });
  const asked = [];
  w.VT.get = (direct, key, params, type) => {
    asked.push({ direct, key, params: params && { ...params }, type });
    return Promise.resolve(typeof answer === 'function' ? answer(direct, key) : answer);
  };
  return { w, asked };
}

describe('earthquakes', () => {
  const feature = (mag, extra = {}) => ({
    properties: { mag, place: '10 km N of Somewhere <x>', time: 1767000000000, tsunami: 0, url: 'https://earthquake.usgs.gov/earthquakes/eventpage/x', ...extra },
    geometry: { coordinates: [-122.5, 47.25, 10.2] },
  });
  const cases = [
    ['no magnitude', null, 'M0.0', 0.25, '#c6f'],
    ['missing magnitude', undefined, 'M0.0', 0.25, '#c6f'],
    ['2.49', 2.49, 'M2.5', 0.83, '#c6f'],
    ['2.5', 2.5, 'M2.5', 0.8333, '#ffd166'],
    ['4.5', 4.5, 'M4.5', 1.5, '#ff8c42'],
    ['6.0', 6.0, 'M6.0', 2, '#ff2d2d'],
    ['small', 0.4, 'M0.4', 0.25, '#c6f'],
  ];
  for (const [label, mag, prefix, size, color] of cases) {
    it(`magnitude ${label}`, () => {
      const [p] = internals.readQuakes({ features: [feature(mag)] });
      assert.strictEqual(p.name, `${prefix} 10 km N of Somewhere <x>`);
      near(p.size, size, 0.01);
      assert.strictEqual(p.color, color);
    });
  }
  it('fills position, card and link; escapes the place; flags a tsunami', () => {
    const [p, q] = internals.readQuakes({ features: [feature(4.71), feature(7.1, { tsunami: 1, url: 'javascript:alert(1)', place: null })] });
    assert.strictEqual(p.lat, 47.25);
    assert.strictEqual(p.lng, -122.5);
    const info = p.info.split('<br>');
    assert.strictEqual(info[0], '<b>Magnitude 4.71</b>');
    assert.strictEqual(info[1], '10 km N of Somewhere &lt;x&gt;');
    assert.match(info[2], /^29 Dec( 2025)? 14:50 UTC\+5:30$/);
    assert.strictEqual(info[3], 'Depth 10.2 km');
    assert.strictEqual(info.length, 4);
    assert.strictEqual(p.url, 'https://earthquake.usgs.gov/earthquakes/eventpage/x');
    assert.deepStrictEqual([p.mag, p.time, q.mag], [4.71, 1767000000000, 7.1], 'magnitude and time for the list');
    const [none] = internals.readQuakes({ features: [feature(2, { time: null })] });
    assert.ok(Number.isNaN(none.time), 'a quake without a time has none, never 1970');
    assert.strictEqual(q.name, 'M7.1 ');
    assert.ok(q.info.endsWith('<br><b>Tsunami flag</b>'));
    assert.ok(!('url' in q), 'a javascript: address is not kept');
  });
  it('asks USGS for the feed, then the proxy with f', async () => {
    const { w, asked } = pageWithGet({ features: [] });
    assert.deepStrictEqual([...await coreInternals(w).quakes('2.5_week')()], []);
    assert.deepStrictEqual(asked, [{ direct: 'https://earthquake.usgs.gov/earthquakes/feed/v1.0/summary/2.5_week.geojson', key: 'usgs', params: { f: '2.5_week' }, type: undefined }]);
  });
  it('an answer without features fails with a message; a broken feature is dropped', () => {
    assert.throws(() => internals.readQuakes({}), /no features/);
    const list = internals.readQuakes({ features: [null, { properties: null }, feature(3)] });
    assert.deepStrictEqual(list.map((p) => p.name), ['M3.0 10 km N of Somewhere <x>']);
  });
});

describe('aircraft', () => {
  const one = (a, mil = false) => internals.readAircraft({ ac: [{ lat: 1, lon: 2, hex: 'abc123', ...a }] }, mil)[0];
  const heights = [
    ['"ground" lies flat', { alt_baro: 'ground', alt_geom: 500 }, 0],
    ['35000 ft', { alt_baro: 35000 }, 0.00167],
    ['barometric 0 falls back to geometric', { alt_baro: 0, alt_geom: 1000 }, 1000 * 0.0003048 / 6371],
    ['no altitude at all', {}, 0],
    ['text numbers count', { alt_baro: '2000' }, 2000 * 0.0003048 / 6371],
  ];
  for (const [label, a, alt] of heights) {
    it(`height: ${label}`, () => near(one(a).alt, alt, 1e-5));
  }
  const names = [
    [{ flight: ' UAL123  ', r: 'N1', hex: 'a1' }, 'UAL123'],
    [{ flight: '   ', r: ' N12345 ', hex: 'a1' }, 'N12345'],
    [{ hex: ' 3c6444 ' }, '3c6444'],
    [{ hex: '' }, 'aircraft'],
  ];
  for (const [a, want] of names) {
    it(`is named ${want}`, () => assert.strictEqual(one(a).name, want));
  }
  // What the arrows, trails, list and filters read: feet, knots, direction of travel,
  // the transponder and the military flag.
  const motions = [
    ['cruising east', { alt_baro: 35000, gs: 451.6, track: 90.2 }, false, [35000, 451.6, 90.2, false]],
    ['the heading when no track', { true_heading: 370, alt_baro: 'ground' }, false, [0, NaN, 10, false]],
    ['the magnetic heading last', { mag_heading: -90 }, false, [0, NaN, 270, false]],
    ['no direction at all', { track: null, gs: '' }, false, [0, NaN, NaN, false]],
    ['the military flag of dbFlags', { dbFlags: 1 }, false, [0, NaN, NaN, true]],
    ['other flags are not military', { dbFlags: 8 }, false, [0, NaN, NaN, false]],
    ['every aircraft of the military layer', {}, true, [0, NaN, NaN, true]],
  ];
  for (const [label, a, mil, want] of motions) {
    it(`motion: ${label}`, () => {
      const p = one(a, mil);
      assert.deepStrictEqual([p.ft, p.kt, p.track, p.mil], want);
      assert.strictEqual(p.key, 'abc123');
    });
  }
  it('builds the card and the live map link', () => {
    const p = one({ flight: 'DLH4 ', t: 'A359', r: 'D-AIXA', alt_baro: 38000, gs: 451.6, squawk: '1000', hex: '3c<6' });
    assert.strictEqual(p.info, '<b>DLH4</b> A359<br>Registration D-AIXA<br>Altitude 38000 ft · 452 kt<br>Squawk 1000<br>Transponder 1090 MHz · hex 3c&lt;6');
    assert.strictEqual(p.url, 'https://adsb.lol/?icao=3c%3C6');
    assert.strictEqual(p.color, '#e9f5ff');
    assert.strictEqual(p.size, 0.35);
    const q = one({ alt_baro: 'ground' }, true);
    assert.strictEqual(q.info, '<b>abc123</b><br>Registration ?<br>Altitude ground ft · <br>Squawk —<br>Transponder 1090 MHz · hex abc123');
    assert.strictEqual(q.color, '#ff4d6d');
  });
  it('drops entries without lat, keeps order, stops at 4000, reads either list', () => {
    const ac = [{ lat: null, hex: 'n' }, { hex: 'm' }];
    for (let i = 0; i < 4100; i++) ac.push({ lat: i / 100, lon: 0, hex: `h${i}` });
    const list = internals.readAircraft({ ac }, false);
    assert.strictEqual(list.length, 4000);
    assert.strictEqual(list[0].name, 'h0');
    assert.strictEqual(list[3999].name, 'h3999');
    assert.strictEqual(internals.readAircraft({ aircraft: [{ lat: 1, lon: 1, hex: 'x' }] }).length, 1);
    assert.deepStrictEqual(internals.readAircraft({}), []);
  });
  it('asks around the view centre rounded to whole degrees, halves upward', async () => {
    const { w, asked } = pageWithGet({ ac: [] });
    await coreInternals(w).aircraft(false)({ bounds: null, center: { lat: 47.5, lng: -122.5 } });
    assert.deepStrictEqual(asked[0], { direct: 'https://api.adsb.lol/v2/lat/48/lon/-122/dist/250', key: 'adsb', params: { lat: 48, lon: -122 }, type: undefined });
    await coreInternals(w).aircraft(true)({ center: { lat: 10, lng: 10 } });
    assert.deepStrictEqual(asked[1], { direct: 'https://api.adsb.lol/v2/mil', key: 'adsbmil', params: undefined, type: undefined });
  });
});

describe('radio stations', () => {
  const station = (s) => ({ name: 'Radio <One>', geo_lat: '52.5', geo_long: 13.4, state: 'Berlin', country: 'Germany', tags: 'pop,rock', codec: 'MP3', bitrate: 128, homepage: 'https://radio.example/', url_resolved: 'https://stream.example/live', ...s });
  it('builds a station point with audio for an https stream', () => {
    const [p] = internals.readRadios([station({})]);
    assert.deepStrictEqual(p, {
      lat: 52.5, lng: 13.4, name: 'Radio <One>', size: 0.22, color: '#ffb703',
      info: '<b>Radio &lt;One&gt;</b><br>Berlin, Germany<br>pop,rock<br>MP3 128 kbps',
      url: 'https://radio.example/', audio: 'https://stream.example/live', stream: 'https://stream.example/live',
    });
  });
  it('an http stream gets no audio but keeps its stream', () => {
    const [p] = internals.readRadios([station({ url_resolved: 'http://stream.example/a' })]);
    assert.ok(!p.audio);
    assert.strictEqual(p.stream, 'http://stream.example/a');
  });
  it('cuts tags at 90 characters and escapes after the cut', () => {
    const [p] = internals.readRadios([station({ tags: 'x'.repeat(89) + '<&>' })]);
    assert.strictEqual(p.info.split('<br>')[2], 'x'.repeat(89) + '&lt;');
  });
  it('falls back to the directory home page, drops the bitrate when 0, skips empty places', () => {
    const [p] = internals.readRadios([station({ homepage: '', bitrate: 0, state: '', codec: 'AAC' })]);
    assert.strictEqual(p.url, 'https://www.radio-browser.info');
    assert.strictEqual(p.info, '<b>Radio &lt;One&gt;</b><br>Germany<br>pop,rock<br>AAC ');
    const [q] = internals.readRadios([station({ homepage: 'javascript:alert(1)', url_resolved: 'javascript:x' })]);
    assert.strictEqual(q.url, 'https://www.radio-browser.info');
    assert.ok(!q.audio && !q.stream);
  });
  it('drops stations without geo_lat; a non-list fails', () => {
    assert.strictEqual(internals.readRadios([station({ geo_lat: null }), station({ geo_lat: undefined }), station({})]).length, 1);
    assert.throws(() => internals.readRadios({}), /not a list/);
  });
});

describe('KiwiSDR list', () => {
  it('reads the republished script as data', () => {
    const list = internals.readKiwis(fixture('kiwisdr.js'));
    assert.strictEqual(list.length, 2);
    assert.deepStrictEqual(list[0], {
      lat: 51.5, lng: -0.12, name: 'Twente <WebSDR> & Kiwi', size: 0.3, color: '#7bdff2',
      info: '<b>Twente &lt;WebSDR&gt; &amp; Kiwi</b><br>Shortwave receiver 0–30 MHz<br>Antenna: Mini-whip<br>Users 1/4<br>London, UK',
      url: 'http://kiwi.example:8073',
    });
    assert.strictEqual(list[1].name, 'KiwiSDR');
    assert.strictEqual(list[1].info, '<b>KiwiSDR</b><br>Shortwave receiver 0–30 MHz<br>Antenna: ?<br>Users 0/?');
    assert.ok(!('url' in list[1]));
  });
  const gps = [
    ['(51.50, -0.12)', [51.5, -0.12]],
    ['-33.9 18.4', [-33.9, 18.4]],
    ['10,,\t20', [10, 20]],
    ['', null],
    [undefined, null],
    ['51.5', null],
    ['. .', null],
  ];
  for (const [text, want] of gps) {
    it(`gps ${JSON.stringify(text)}`, () => assert.deepStrictEqual(internals.kiwiGps(text), want));
  }
  it('a list with a trailing comma before the bracket parses as JSON', () => {
    assert.deepStrictEqual(internals.kiwiList('var x = [{"name": "a", "gps": "1 2"},\n];'), [{ name: 'a', gps: '1 2' }]);
  });
  const lenient = [
    ['single quotes and escapes', "x=['it\\'s', \"two\\n\", '\\u0041\\x42']", ["it's", 'two\n', 'AB']],
    ['unquoted and numeric keys', '[{a: 1, $b_2: -2.5e1, 3: .5, "c d": +4}]', [{ a: 1, $b_2: -25, 3: 0.5, 'c d': 4 }]],
    ['comments everywhere', '[ /* x */ 1, // y ]\n 2 /* ] */ ]', [1, 2]],
    ['trailing commas nested', '[{a: [1, 2, ], }, ]', [{ a: [1, 2] }]],
    ['literal words', '[true, false, null, undefined, 0x1F]', [true, false, null, null, 31]],
  ];
  for (const [label, text, want] of lenient) {
    it(`lenient reader: ${label}`, () => assert.deepStrictEqual(internals.kiwiList(text), want));
  }
  it('never runs the text: code in the list fails to read', () => {
    let ran = false;
    globalThis.__kiwiRan = () => { ran = true; };
    try {
      assert.throws(() => internals.readKiwis('[{name: __kiwiRan()}]'), SyntaxError);
      assert.throws(() => internals.readKiwis("[{name: 'a' + __kiwiRan()}]"), SyntaxError);
      assert.throws(() => internals.readKiwis('[(function(){__kiwiRan()})()]'), SyntaxError);
    } finally { delete globalThis.__kiwiRan; }
    assert.strictEqual(ran, false);
  });
  it('does not let a __proto__ key change the prototype', () => {
    const [o] = internals.readLiteral("[{__proto__: {polluted: 1}, name: 'x'}]");
    assert.strictEqual(Object.getPrototypeOf(o), Object.prototype);
    assert.strictEqual({}.polluted, undefined);
    assert.deepStrictEqual(o.__proto__, { polluted: 1 });
  });
  it('fails with the reader message when neither reader accepts the text', () => {
    assert.throws(() => internals.readKiwis('[{name: "a"'), /KiwiSDR list not found|at position/);
    assert.throws(() => internals.readKiwis('[{name "a"}]'), { name: 'SyntaxError', message: /expected ":" at position/ });
    assert.throws(() => internals.readKiwis('no list here'), { message: 'KiwiSDR list not found' });
  });
  it('asks only the proxy, as text', async () => {
    const { w, asked } = pageWithGet(fixture('kiwisdr.js'));
    assert.strictEqual((await coreInternals(w).kiwis()).length, 2);
    assert.deepStrictEqual(asked, [{ direct: null, key: 'kiwi', params: null, type: 'text' }]);
  });
});

describe('NEXRAD and TDWR sites', () => {
  it('reads the fixed-width table by the rule line, dropping lines without ICAO or numeric LAT', () => {
    const list = internals.readNexrad(fixture('nexrad-stations.txt'));
    assert.deepStrictEqual(list.map((p) => p.name), ['KABR ABERDEEN', 'TADW ANDREWS AFB', 'PGUA ANDERSEN AFB <GUAM>']);
    assert.deepStrictEqual(list[0], {
      lat: 45.455833, lng: -98.413333, name: 'KABR ABERDEEN', size: 0.45, color: '#ff5a5f', kind: 'NEXRAD',
      info: '<b>KABR</b><br>ABERDEEN, SD<br>NEXRAD weather radar · S-band 2.7–3.0 GHz',
      url: 'https://radar.weather.gov/station/kabr/standard', embed: 'https://radar.weather.gov/station/kabr/standard',
    });
    assert.match(list[1].info, /<br>TDWR weather radar/);
    assert.deepStrictEqual(list.map((p) => p.kind), ['NEXRAD', 'TDWR', 'NEXRAD'], 'the kind the list filters by');
    assert.strictEqual(list[2].info, '<b>PGUA</b><br>ANDERSEN AFB &lt;GUAM&gt;, GU<br>NEXRAD weather radar · S-band 2.7–3.0 GHz');
  });
  it('finds columns by name when they are reordered, with CRLF line ends', () => {
    const list = internals.readNexrad(fixture('nexrad-reordered.txt').replace(/\n/g, '\r\n'));
    assert.deepStrictEqual(list.map((p) => [p.name, p.lat, p.lng]), [['PAEC NOME', 64.511, -165.295]]);
  });
  it('fails as unreadable without a rule line', () => {
    const noRule = { message: 'radar site table without its rule line', kind: 'format' };
    assert.throws(() => internals.readNexrad(fixture('nexrad-stations.txt').replace(/^-.*$/m, '')), noRule);
    assert.throws(() => internals.readNexrad(''), noRule);
  });
});

describe('seismometers', () => {
  it('reads the FDSN text, skipping comments, blank and short lines', () => {
    const list = internals.readFdsn(fixture('fdsn-stations.txt'));
    assert.strictEqual(list.length, 2);
    assert.deepStrictEqual(list[0], {
      lat: 34.9459, lng: -106.4572, name: 'IU.ANMO Albuquerque, New Mexico, USA', size: 0.3, color: '#06d6a0',
      info: '<b>IU.ANMO</b><br>Albuquerque, New Mexico, USA<br>Seismometer (listens to the ground, below 50 Hz)<br>Elevation 1850.0 m',
      url: 'https://ds.iris.edu/mda/IU/ANMO',
    });
    assert.strictEqual(list[1].info.split('<br>')[1], 'Kappang &lt;Sulawesi&gt;');
  });
});

describe('ocean buoys', () => {
  const w = loadPage({ scripts: ['js/core.js'] });
  it('reads every station element, missing attributes as empty', () => {
    const list = coreInternals(w).readBuoys(fixture('ndbc-stations.xml'));
    assert.strictEqual(list.length, 3);
    assert.deepStrictEqual({ ...list[0] }, {
      lat: 30.528, lng: 152.12, name: '21413 SOUTHEAST TOKYO & beyond', size: 0.28, color: '#ef476f', kind: 'dart',
      info: '<b>21413</b><br>SOUTHEAST TOKYO &amp; beyond<br>dart (tsunami sensor)<br>NDBC',
      url: 'https://www.ndbc.noaa.gov/station_page.php?station=21413',
    });
    assert.strictEqual(list[1].color, '#118ab2');
    assert.strictEqual(list[1].info, '<b>41001</b><br>EAST HATTERAS<br>buoy<br>NDBC');
    assert.strictEqual(list[2].name, 'a b ');
    assert.deepStrictEqual([...list.map((p) => p.kind)], ['dart', 'buoy', 'other'], 'the kind the list filters by; none given: other');
    assert.strictEqual(list[2].url, 'https://www.ndbc.noaa.gov/station_page.php?station=a%20b');
  });
  it('a list that is not XML fails with a message', () => {
    assert.throws(() => coreInternals(w).readBuoys('<stations><station id="1"'), /not readable XML/);
  });
});

describe('facilities', () => {
  const kinds = { radar: { label: 'Large radar', color: '#ff5a5f' }, oth: { label: 'Over-the-horizon radar', color: '#ff8c42' } };
  const rows = [
    ['Duga-1 "Russian Woodpecker" (Chernobyl-2)', 51.305, 30.066, 'oth', 'gone', 'HF 7–19 MHz', 'Soviet <OTH> radar.', 'Duga_radar'],
    ['Voronezh radar, Lekhtusi', 60.275, 30.546, 'radar', 'active', 'VHF', 'Early warning.', 'Voronezh_radar'],
    ['Voronezh radar, Armavir', 44.925, 40.984, 'radar', 'planned', 'UHF', 'Early warning.', 'Voronezh_radar'],
    ['Sary Shagan', 46.611, 74.53, 'radar', 'partly', 'VHF', 'Test range.', 'Sary_Shagan'],
    ['Odd kind', 1, 2, 'mystery', 'active', '', '', 'X'],
  ];
  it('keeps the rows of the layer kinds in table order, gone in grey with a flag', () => {
    const list = internals.facilityPoints(rows, kinds, ['radar', 'oth']);
    assert.deepStrictEqual(list.map((p) => p.name), rows.slice(0, 4).map((r) => r[0]));
    assert.deepStrictEqual(list[0], {
      lat: 51.305, lng: 30.066, name: 'Duga-1 "Russian Woodpecker" (Chernobyl-2)', size: 0.7, color: '#9a9a9a', gone: true,
      info: '<b>Duga-1 &quot;Russian Woodpecker&quot; (Chernobyl-2)</b><br>Over-the-horizon radar · <b>gone</b><br>HF 7–19 MHz<br>Soviet &lt;OTH&gt; radar.',
      url: 'https://en.wikipedia.org/wiki/Duga_radar',
    });
    assert.strictEqual(list[1].color, '#ff5a5f');
    assert.ok(!('gone' in list[1]));
    assert.strictEqual(list[2].info.split('<br>')[1], 'Large radar', 'another status reads like active');
    assert.strictEqual(list[3].info.split('<br>')[1], 'Large radar · partly in use');
    assert.strictEqual(list[1].url, list[2].url, 'two rows may share an article');
  });
  it('a kind outside the table belongs to no layer', () => {
    assert.deepStrictEqual(internals.facilityPoints(rows, kinds, ['mystery']), []);
    assert.deepStrictEqual(internals.facilityPoints(undefined, kinds, ['radar']), []);
  });
});

describe('bell towers', () => {
  const doc = {
    status: ['standing', 'ruin', 'gone', 'moved'],
    t: [
      [45.1, 7.2, 'San Giorgio', 0, 0, 0, '5 bells', 'Torino'],
      [46, 8, '', 1, 0, 0, '', ''],
      [47.123456, -8.5, 'Old tower <x>', 2, 0, 0, null, 'Somewhere'],
      [48, 9, 'Moved tower', 3, 0, 0, 'moved 1950', null],
    ],
  };
  const sel = [
    ['all', ['San Giorgio', 'Bell tower', 'Old tower <x>', 'Moved tower']],
    ['lost', ['Bell tower', 'Old tower <x>', 'Moved tower']],
    ['standing', ['San Giorgio']],
    ['ruin', ['Bell tower']],
    ['nothing', []],
  ];
  for (const [which, names] of sel) {
    it(`selection ${which}`, () => assert.deepStrictEqual(internals.readBells(doc, which).map((p) => p.name), names));
  }
  it('colours, card and atlas link', () => {
    const [a, b, c, d] = internals.readBells(doc, 'all');
    assert.deepStrictEqual([a.color, b.color, c.color, d.color], ['#f4d35e', '#ee964b', '#9b9b9b', '#9b9b9b']);
    assert.strictEqual(a.info, '<b>San Giorgio</b><br>standing · 5 bells<br>Torino');
    assert.strictEqual(b.info, '<b>Bell tower</b><br>ruin');
    assert.strictEqual(c.info, '<b>Old tower &lt;x&gt;</b><br>gone<br>Somewhere');
    assert.strictEqual(d.info, '<b>Moved tower</b><br>moved · moved 1950');
    assert.strictEqual(c.url, 'bells.html#47.12346,-8.50000');
    assert.strictEqual(a.size, 0.3);
  });

  let w, calls, answer;
  beforeEach(() => {
    w = loadPage({ scripts: ['js/core.js'] });
    calls = [];
    w.fetch = (url, init) => { calls.push([url, init]); return Promise.resolve(answer()); };
  });
  const reply = (status, body) => () => ({ status, json: () => Promise.resolve(body) });
  it('VT.bells fetches bells.php once and keeps the copy', async () => {
    answer = reply(200, doc);
    const first = await w.VT.bells();
    const second = await w.VT.bells();
    assert.strictEqual(first, second);
    assert.strictEqual(w.VT.BELLS, first);
    assert.deepStrictEqual(calls, [['bells.php', undefined]]);
    assert.strictEqual((await coreInternals(w).bellPoints('lost')()).length, 3);
    assert.strictEqual(calls.length, 1, 'both layers share the copy');
  });
  it('calls made while the first fetch runs each make their own request', async () => {
    answer = reply(200, doc);
    const both = await Promise.all([w.VT.bells(), w.VT.bells()]);
    assert.strictEqual(calls.length, 2);
    assert.ok(both.every((d) => d && Array.isArray(d.t)));
    assert.ok(w.VT.BELLS && Array.isArray(w.VT.BELLS.t));
  });
  it('a failed answer says the inventory is not built and asks again next time', async () => {
    answer = reply(503, null);
    await assert.rejects(w.VT.bells(), { message: 'bell tower inventory not built yet' });
    assert.strictEqual(w.VT.BELLS, null);
    answer = reply(200, doc);
    assert.strictEqual((await coreInternals(w).bellPoints('all')()).length, 4);
    assert.strictEqual(calls.length, 2);
  });
  it('skips rows that are not rows', () => {
    assert.deepStrictEqual(internals.readBells({ status: ['standing'], t: [null, 'x', [1, 2, 'A', 0]] }, 'all').map((p) => p.name), ['A']);
  });
  it('an inventory without rows fails with a message', async () => {
    answer = reply(200, { status: [] });
    await assert.rejects(coreInternals(w).bellPoints('all')(), /no rows/);
  });
});

describe('VT.overpass mirrors', () => {
  let w, calls, script;
  beforeEach(() => {
    w = loadPage({ scripts: ['js/core.js'] });
    calls = [];
    w.fetch = (url, init) => {
      calls.push({ url, init });
      const step = script[calls.length - 1];
      return step instanceof Error ? Promise.reject(step) : Promise.resolve({ status: step[0], json: () => Promise.resolve(step[1]) });
    };
  });
  it('posts the query as a form to the first mirror', async () => {
    script = [[200, { elements: [] }]];
    assert.deepStrictEqual(await w.VT.overpass('[out:json];node(1,2,3,4);out;'), { elements: [] });
    assert.strictEqual(calls.length, 1);
    assert.strictEqual(calls[0].url, 'https://overpass-api.de/api/interpreter');
    assert.strictEqual(calls[0].init.method, 'POST');
    assert.strictEqual(calls[0].init.body, 'data=%5Bout%3Ajson%5D%3Bnode(1%2C2%2C3%2C4)%3Bout%3B');
    assert.deepStrictEqual({ ...calls[0].init.headers }, { 'Content-Type': 'application/x-www-form-urlencoded' });
    assert.ok(!('credentials' in calls[0].init), 'default credentials');
  });
  it('uses the second answer when the first mirror answers 429', async () => {
    script = [[429, null], [200, { elements: [1] }]];
    assert.deepStrictEqual(await w.VT.overpass('q'), { elements: [1] });
    assert.deepStrictEqual(calls.map((c) => c.url), ['https://overpass-api.de/api/interpreter', 'https://overpass.kumi.systems/api/interpreter']);
  });
  it('shows the third mirror error when all three fail', async () => {
    script = [[429, null], new TypeError('Failed to fetch'), [504, null]];
    await assert.rejects(w.VT.overpass('q'), { message: 'Overpass 504' });
    assert.strictEqual(calls[2].url, 'https://maps.mail.ru/osm/tools/overpass/api/interpreter');
    script = [[500, null], [502, null], new TypeError('Failed to fetch')];
    calls = [];
    await assert.rejects(w.VT.overpass('q'), { message: 'Failed to fetch' });
  });
});

describe('OpenStreetMap layers', () => {
  const bounds = (span) => ({ s: 47.12345, w: 8.5, n: 48.9999, e: -0.0004, span });
  it('writes the query for each selector over the box', () => {
    assert.strictEqual(internals.osmQuery(['["man_made"="lighthouse"]', '["navigationaid"]'], bounds(1)),
      '[out:json][timeout:50];(nwr["man_made"="lighthouse"](47.123,8.500,49.000,-0.000);nwr["navigationaid"](47.123,8.500,49.000,-0.000););out center tags 3000;');
  });

  function catalogPage() {
    const w = loadPage({ scripts: ['js/core.js'] });
    const asked = [];
    w.VT.overpass = (q) => { asked.push(q); return Promise.resolve({ elements: [] }); };
    return { w, asked };
  }
  const ZOOM = 'zoom in closer to load these (they come from OpenStreetMap for the area on screen)';
  const spans = [
    ['osmcomm', 4, true], ['osmcomm', 4.01, false], ['osmpower', 3, true], ['osmpower', 3.5, false],
    ['osmscope', 30, true], ['osmradar', 12, true], ['osmradar', 12.5, false],
  ];
  for (const [id, span, loads] of spans) {
    it(`${id} at span ${span} ${loads ? 'loads' : 'asks to zoom in'}`, async () => {
      const { w, asked } = catalogPage();
      const run = w.VT.byId[id].load({ bounds: bounds(span), center: { lat: 48, lng: 4 } });
      if (loads) { assert.strictEqual((await run).length, 0); assert.strictEqual(asked.length, 1); }
      else { await assert.rejects(run, { message: ZOOM }); assert.strictEqual(asked.length, 0); }
    });
  }
  it('every OpenStreetMap layer asks to zoom in without view bounds; the limit defaults to 12', async () => {
    const { w, asked } = catalogPage();
    for (const id of ['osmradar', 'osmcomm', 'osmnav', 'osmscope', 'osmlight', 'osmpower', 'osmbells']) {
      await assert.rejects(w.VT.byId[id].load({ bounds: null, center: { lat: 0, lng: 0 } }), { message: ZOOM });
    }
    await assert.rejects(coreInternals(w).osm(['["a"]'], '#fff', 'A')({ bounds: bounds(12.1) }), { message: ZOOM });
    await coreInternals(w).osm(['["a"]'], '#fff', 'A')({ bounds: bounds(12) });
    assert.strictEqual(asked.length, 1);
  });
  it('turns elements into points: own position or centre, first ten shown tags, names', () => {
    const tags = { 'name:en': 'Light', name: 'Phare <1>', 'operator:wikidata': 'Q1', 'seamark:light:colour': 'white', height: '30',
      other: 'x', 'tower:type': 'lighthouse', ref: '7', bells: '2', start_date: '1900', denomination: 'x', telescope: 'y', frequency: '1', more: 'z' };
    const list = internals.osmPoints({ elements: [
      { type: 'node', id: 1, lat: 48.1, lon: -4.7, tags },
      { type: 'way', id: 2, center: { lat: 10, lon: 20 }, tags: { operator: 'Coast Guard' } },
      { type: 'relation', id: 3, tags: { name: 'no position' } },
      { type: 'node', id: 4, lat: 0, lon: 0 },
    ] }, '#fff3b0', 'Lighthouse');
    assert.strictEqual(list.length, 3);
    const shown = list[0].info.split('<br>');
    assert.strictEqual(shown[0], '<b>Phare &lt;1&gt;</b>');
    assert.deepStrictEqual(shown.slice(1), ['name:en: Light', 'name: Phare &lt;1&gt;', 'operator:wikidata: Q1', 'seamark:light:colour: white',
      'height: 30', 'tower:type: lighthouse', 'ref: 7', 'bells: 2', 'start_date: 1900', 'denomination: x']);
    assert.deepStrictEqual([list[0].lat, list[0].lng, list[0].url, list[0].size, list[0].color], [48.1, -4.7, 'https://www.openstreetmap.org/node/1', 0.35, '#fff3b0']);
    assert.deepStrictEqual([list[1].name, list[1].info, list[1].lat, list[1].lng], ['Coast Guard', '<b>Lighthouse</b><br>operator: Coast Guard', 10, 20]);
    assert.deepStrictEqual([list[2].name, list[2].info, list[2].url], ['Lighthouse', '<b>Lighthouse</b>', 'https://www.openstreetmap.org/node/4']);
    assert.throws(() => internals.osmPoints({}, '#fff', 'X'), /no elements/);
  });
});

describe('aircraft trails', () => {
  const answer = (step, hexes = ['a1', 'b2']) => ({ ac: hexes.map((hex, i) => ({ hex, lat: 10 + step, lon: 20 + i, track: 0 })) });
  it('gives each aircraft its positions of the refreshes before, after three refreshes two, oldest first', () => {
    const trail = internals.trails();
    const first = trail(internals.readAircraft(answer(0)));
    assert.deepStrictEqual(first.map((p) => p.trail.length), [0, 0], 'seen for the first time: no trail');
    trail(internals.readAircraft(answer(1)));
    const third = trail(internals.readAircraft(answer(2)));
    assert.deepStrictEqual(JSON.parse(JSON.stringify(third.map((p) => p.trail))), [[[10, 20], [11, 20]], [[10, 21], [11, 21]]]);
  });
  it('keeps the last few positions only, and forgets an aircraft that left', () => {
    const trail = internals.trails();
    for (let s = 0; s < 9; s++) trail(internals.readAircraft(answer(s)));
    const now = trail(internals.readAircraft(answer(9, ['a1'])));
    assert.deepStrictEqual(JSON.parse(JSON.stringify(now[0].trail.map((p) => p[0]))), [14, 15, 16, 17, 18], 'five before the one now');
    const back = trail(internals.readAircraft(answer(10, ['a1', 'b2'])));
    assert.strictEqual(back[1].trail.length, 0, 'b2 left in the answer before: it starts again');
  });
  it('follows each layer of its own through the loader', async () => {
    const { w } = pageWithGet({ ac: [{ hex: 'a1', lat: 1, lon: 1 }] });
    const load = coreInternals(w).aircraft(false);
    await load({ center: { lat: 0, lng: 0 } });
    await load({ center: { lat: 0, lng: 0 } });
    const third = await load({ center: { lat: 0, lng: 0 } });
    assert.strictEqual(third[0].trail.length, 2);
    const other = await coreInternals(w).aircraft(true)({});
    assert.strictEqual(other[0].trail.length, 0, 'the military layer has trails of its own');
  });
});
