// The facilities table: shape, kinds, counts, order, the rows known in full,
// and the four catalog layers built from it.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const w = loadPage({ scripts: ['data/facilities.js', 'js/core.js'] });
const ROWS = JSON.parse(JSON.stringify(w.VT_FACILITIES)); // a copy in this realm, for deep comparisons
const KINDS = w.VT_FAC_KINDS;

const NAMES = {
  heater: ['HAARP (High-frequency Active Auroral Research Program)', 'EISCAT Tromsø (radars and heater)', 'EISCAT Svalbard Radar',
    'EISCAT_3D Skibotn', 'Sura Ionospheric Heating Facility', 'Jicamarca Radio Observatory', 'Millstone Hill / Haystack Observatory',
    'Poker Flat Incoherent Scatter Radar (PFISR)', 'Resolute Bay ISR (RISR)', 'Sondrestrom Radar (closed)', 'MU Radar (Shigaraki)'],
  telescope: ['Arecibo Observatory (collapsed 2020)', 'Green Bank Telescope', 'FAST (Five-hundred-meter Aperture Spherical Telescope)',
    'Very Large Array', 'ALMA (Atacama Large Millimeter Array)', 'Effelsberg 100-m Radio Telescope', 'Lovell Telescope (Jodrell Bank)',
    'Parkes "Murriyang"', 'MeerKAT / SKA-Mid site', 'Murchison Widefield Array / SKA-Low', 'LOFAR core (Exloo)', 'Allen Telescope Array (SETI)',
    'RATAN-600', 'Goldstone Deep Space Complex', 'Madrid Deep Space Complex (Robledo)', 'Canberra Deep Space Complex (Tidbinbilla)',
    'Big Ear (Ohio State, demolished)'],
  oth: ['Duga-1 "Russian Woodpecker" (Chernobyl-2)', 'Duga-3 Komsomolsk-on-Amur', 'JORN Longreach (Queensland)', 'JORN Laverton (Western Australia)',
    'Jindalee Facility Alice Springs (Harts Range)', 'ROTHR Chesapeake (Virginia)', 'ROTHR New Kent (Virginia)', 'ROTHR Texas (Kingsville area)',
    'Container OTH radar (Kovylkino)'],
  radar: ['Cobra Dane (Shemya Island)', 'PAVE PAWS Beale AFB', 'PAVE PAWS Cape Cod', 'Long Range Discrimination Radar (Clear SFS)',
    'Pituffik (Thule) Upgraded Early Warning Radar', 'RAF Fylingdales', 'Sea-Based X-Band Radar (home port, Pearl Harbor)',
    'Reagan Test Site radars (Kwajalein)', 'Space Fence (Kwajalein)', 'Haystack Ultrawideband Satellite Imaging Radar', 'Voronezh radar, Lekhtusi',
    'Voronezh radar, Armavir', 'Voronezh radar, Pionersky (Kaliningrad)', 'Voronezh radar, Mishelevka', 'Don-2N radar (Sofrino)',
    'Daryal radar, Pechora', 'Gabala Radar Station (closed)', 'Dnestr / Hen House radars, Sary Shagan', 'Globus II / III radar (Vardø)',
    'GRAVES space surveillance radar (transmitter)', 'Kaena Point Satellite Tracking Station', 'TIRA (Tracking and Imaging Radar), Wachtberg'],
  vlf: ['VLF transmitter Cutler (NAA)', 'Jim Creek Naval Radio Station (NLK)', 'Naval Radio Station Lualualei (NPM)', 'Harold E. Holt (NWC), Exmouth',
    'Anthorn Radio Station (GQD / MSF)', 'VLF transmitter Grimeton (SAQ)', 'Project ELF, Clam Lake (dismantled)', 'Project ELF, Republic (dismantled)',
    'ZEVS ELF transmitter (Murmansk)', 'VLF transmitter Novik / Vileyka (Goliath successor)'],
  time: ['WWV / WWVB (Fort Collins)', 'WWVH (Kauaʻi)', 'DCF77 (Mainflingen)', 'JJY Ōtakadoya-yama', 'BPC (Shangqiu)', 'CHU (Ottawa)'],
  broadcast: ['Warsaw Radio Mast (collapsed 1991)', 'KVLY-TV mast', 'Droitwich long-wave transmitter', 'Tokyo Skytree'],
  schumann: ['Tomsk Space Observing System (Schumann resonance)', 'HeartMath GCI station, Boulder Creek', 'Boulder Magnetic Observatory (USGS)',
    'Kakioka Magnetic Observatory'],
};

const FULL = [
  ['HAARP (High-frequency Active Auroral Research Program)', 62.3929, -145.1503, 'heater', 'active', 'HF 2.7–10 MHz, 3.6 MW', 'Ionospheric research array of 180 antennas near Gakona, Alaska; run by the University of Alaska Fairbanks.', 'High-frequency_Active_Auroral_Research_Program'],
  ['Arecibo Observatory (collapsed 2020)', 18.3464, -66.7528, 'telescope', 'gone', 'Radar 2380 MHz and 430 MHz; heater', 'The 305 m dish collapsed on 1 December 2020 and was not rebuilt.', 'Arecibo_Telescope'],
  ['Dnestr / Hen House radars, Sary Shagan', 46.611, 74.530, 'radar', 'partly', 'VHF', 'Soviet radar test range in Kazakhstan.', 'Sary_Shagan'],
  ['Sea-Based X-Band Radar (home port, Pearl Harbor)', 21.364, -157.958, 'radar', 'active', 'X-band', 'Floating radar; often at sea, shown at its home port.', 'Sea-based_X-band_Radar'],
  ['Anthorn Radio Station (GQD / MSF)', 54.9117, -3.2786, 'vlf', 'active', '19.6 kHz; MSF time 60 kHz', 'UK VLF transmitter that also sends the MSF time signal.', 'Anthorn_Radio_Station'],
  ['Tomsk Space Observing System (Schumann resonance)', 56.47, 84.95, 'schumann', 'active', 'ELF 7.83 Hz and harmonics', 'The widely shared live Schumann resonance chart comes from here.', 'Schumann_resonances'],
];

describe('facilities table', () => {
  it('holds the eight kinds in order with their labels and colours', () => {
    assert.deepStrictEqual(JSON.parse(JSON.stringify(KINDS)), {
      radar: { label: 'Large radar', color: '#ff5a5f' },
      oth: { label: 'Over-the-horizon radar', color: '#ff8c42' },
      heater: { label: 'Ionospheric heater / research radar', color: '#c77dff' },
      telescope: { label: 'Radio telescope', color: '#4cc9f0' },
      vlf: { label: 'VLF / ELF transmitter', color: '#f9c74f' },
      time: { label: 'Time signal station', color: '#90be6d' },
      broadcast: { label: 'Giant broadcast transmitter', color: '#f8961e' },
      schumann: { label: 'Schumann / magnetic observatory', color: '#43aa8b' },
    });
    assert.deepStrictEqual(Object.keys(KINDS), ['radar', 'oth', 'heater', 'telescope', 'vlf', 'time', 'broadcast', 'schumann']);
  });

  it('has 83 rows of eight well-formed fields', () => {
    assert.strictEqual(ROWS.length, 83);
    for (const r of ROWS) {
      assert.strictEqual(r.length, 8, r[0]);
      assert.ok(typeof r[0] === 'string' && r[0].length > 0);
      for (const v of [r[1], r[2]]) {
        assert.ok(Number.isFinite(v), r[0]);
        assert.ok(!/\.\d{5,}/.test(String(v)), `${r[0]}: at most four decimals`);
      }
      assert.ok(Math.abs(r[1]) <= 90 && Math.abs(r[2]) <= 180, r[0]);
      assert.ok(r[3] in KINDS, `${r[0]}: kind ${r[3]}`);
      assert.ok(['active', 'gone', 'partly'].includes(r[4]), r[0]);
      assert.ok(typeof r[5] === 'string' && r[5].length > 0, `${r[0]}: band`);
      assert.ok(typeof r[6] === 'string' && r[6].length > 10, `${r[0]}: note`);
      assert.match(r[7], /^[^\s/?#]+$/, `${r[0]}: article`);
    }
    const lats = ROWS.map((r) => r[1]), lons = ROWS.map((r) => r[2]);
    assert.strictEqual(Math.min(...lats).toFixed(1), '-35.4');
    assert.strictEqual(Math.max(...lats).toFixed(1), '78.2');
    assert.strictEqual(Math.min(...lons).toFixed(1), '-159.8');
    assert.strictEqual(Math.max(...lons).toFixed(1), '174.1');
  });

  it('names every facility exactly, kind by kind in file order', () => {
    for (const [kind, names] of Object.entries(NAMES)) {
      assert.deepStrictEqual(ROWS.filter((r) => r[3] === kind).map((r) => r[0]), names, kind);
    }
    assert.strictEqual(new Set(ROWS.map((r) => r[0])).size, 83);
  });

  it('keeps the blocks in order, with Arecibo as row 6 among the heaters', () => {
    const blocks = [[1, 12, 'heater'], [13, 21, 'oth'], [22, 43, 'radar'], [44, 59, 'telescope'], [60, 69, 'vlf'],
      [70, 75, 'time'], [76, 79, 'broadcast'], [80, 83, 'schumann']];
    for (const [from, to, kind] of blocks) {
      for (let n = from; n <= to; n++) {
        const want = n === 6 ? 'telescope' : kind;
        assert.strictEqual(ROWS[n - 1][3], want, `row ${n}`);
      }
    }
    assert.strictEqual(ROWS[5][0], 'Arecibo Observatory (collapsed 2020)');
  });

  it('counts 73 active, 9 gone and 1 partly, and names which', () => {
    const by = (s) => ROWS.filter((r) => r[4] === s).map((r) => r[0]);
    assert.strictEqual(by('active').length, 73);
    assert.deepStrictEqual(by('partly'), ['Dnestr / Hen House radars, Sary Shagan']);
    assert.deepStrictEqual(by('gone').sort(), [
      'Arecibo Observatory (collapsed 2020)', 'Big Ear (Ohio State, demolished)', 'Duga-1 "Russian Woodpecker" (Chernobyl-2)',
      'Duga-3 Komsomolsk-on-Amur', 'Gabala Radar Station (closed)', 'Project ELF, Clam Lake (dismantled)',
      'Project ELF, Republic (dismantled)', 'Sondrestrom Radar (closed)', 'Warsaw Radio Mast (collapsed 1991)'].sort());
  });

  it('holds the rows known in full exactly', () => {
    for (const row of FULL) {
      assert.deepStrictEqual(Array.from(ROWS.find((r) => r[0] === row[0])), row);
    }
  });

  it('the four Voronezh radars share one article', () => {
    assert.deepStrictEqual(ROWS.filter((r) => r[0].startsWith('Voronezh')).map((r) => r[7]), Array(4).fill('Voronezh_radar'));
  });

  it('defines only its two globals', () => {
    const bare = loadPage({ scripts: [] });
    const before = new Set(Object.keys(bare));
    bare.eval(require('node:fs').readFileSync(require.resolve('../../../www/data/facilities.js'), 'utf8'));
    assert.deepStrictEqual(Object.keys(bare).filter((k) => !before.has(k)).sort(), ['VT_FACILITIES', 'VT_FAC_KINDS']);
  });
});

describe('facility layers of the catalog', () => {
  const load = (id) => w.VT.byId[id].load({ bounds: null, center: { lat: 0, lng: 0 } });
  const layers = [
    ['bigradar', ['radar', 'oth'], 31],
    ['heaters', ['heater'], 11],
    ['scopes', ['telescope'], 17],
    ['vlf', ['vlf', 'time', 'broadcast', 'schumann'], 24],
  ];
  for (const [id, kinds, count] of layers) {
    it(`${id} shows the ${count} rows of ${kinds.join(', ')} in table order`, async () => {
      const list = await load(id);
      assert.deepStrictEqual(Array.from(list, (p) => p.name), ROWS.filter((r) => kinds.includes(r[3])).map((r) => r[0]));
    });
  }
  it('Duga-1 keeps its quotes in the label and escapes them in the card', async () => {
    const duga = (await load('bigradar')).find((p) => p.name.startsWith('Duga-1'));
    assert.strictEqual(duga.name, 'Duga-1 "Russian Woodpecker" (Chernobyl-2)');
    assert.ok(duga.info.startsWith('<b>Duga-1 &quot;Russian Woodpecker&quot; (Chernobyl-2)</b><br>Over-the-horizon radar · <b>gone</b><br>'));
    assert.strictEqual(duga.color, '#9a9a9a');
    assert.strictEqual(duga.gone, true);
    assert.strictEqual(duga.url, 'https://en.wikipedia.org/wiki/Duga_radar');
  });
  it('Sary Shagan reads partly in use; Arecibo is a grey telescope', async () => {
    const sary = (await load('bigradar')).find((p) => p.name.includes('Sary Shagan'));
    assert.strictEqual(sary.info.split('<br>')[1], 'Large radar · partly in use');
    assert.strictEqual(sary.color, '#ff5a5f');
    const arecibo = (await load('scopes'))[0];
    assert.deepStrictEqual([arecibo.name, arecibo.color, arecibo.size], ['Arecibo Observatory (collapsed 2020)', '#9a9a9a', 0.7]);
  });
});
