#!/usr/bin/env node
// Writes a synthetic bell inventory document (the bells.php format) for tests and
// benchmarks. The towers are invented; the product never uses this tool.
//
//   node tools/gen-bells.js [--rows N] [--seed S] [--box s,w,n,e] [--built SECONDS] [--out FILE]
//
// Deterministic for a given seed. The rows cover every status of the list, a status
// name the atlas has no colour for, status indices without a name, every source-bit
// combination, accented names, every reference key, tenors with flats and sharps
// and, when the box reaches the antimeridian, towers just either side of it.
'use strict';
const fs = require('fs');

const STATUS = ['standing', 'ruin', 'gone', 'unknown', 'relocated'];
const SOURCES = ['OpenStreetMap', 'Wikidata', 'Dove’s Guide', 'OpenHistoricalMap'];
const KINDS = ['Église', 'St', 'Sankt', 'Iglesia de San', 'Igreja de São', 'Kościół św.', 'Chiesa di San', 'Campanile di',
  'Holy Trinity and St', 'Klokkentoren', 'Kostel sv.', 'Zvonik'];
const SAINTS = ['Étienne', 'Mary', 'Märten', 'José', 'João', 'Józefa', 'Lorenzo', 'Michael', 'Nikolaus', 'Ágota', 'Øystein',
  'Brigid', 'Wenceslas', 'Zoë', 'Ignác'];
const PLACES = ['Reims', 'Málaga', 'Kraków', 'Zürich', 'Ely', 'Bergen', 'Brno', 'Évora', 'Győr', 'Lübeck', 'Cádiz',
  'Suva', 'Taveuni', 'Chatham Islands', 'Nukuʻalofa', 'Ålesund'];
const TENORS = ['', '', 'A', 'E♭', 'Bb', 'F#', 'C♯ in 12 cwt', '21–1–3 in D', 'G ♭', 'about 9 cwt', 'B', 'tenor E'];

// Small seeded generator (mulberry32): the same seed writes the same document.
function rng(seed) {
  let a = seed >>> 0;
  return function () {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const round5 = (v) => Math.round(v * 1e5) / 1e5;

function refs(i, bits, r) {
  const out = [];
  const el = () => 'nwr'[Math.floor(r() * 3)] + (1000 + Math.floor(r() * 9e8));
  if (bits & 1) out.push('osm:' + el());
  if (bits & 2) out.push('wd:Q' + (100 + Math.floor(r() * 9e7)));
  if (bits & 4) out.push('dove:' + (1 + Math.floor(r() * 20000)));
  if (bits & 8) out.push('ohm:' + el());
  if (i % 53 === 0) out.push('other:ignored');
  return out.join('|');
}

function row(i, r, box) {
  const pick = (list) => list[Math.floor(r() * list.length)];
  const bits = i % 7 === 0 ? i % 16 : [1, 1, 1, 3, 2, 5, 4, 9][i % 8];
  const status = i % 97 === 5 ? STATUS.length : [0, 0, 0, 0, 0, 1, 2, 0, 3, 0, 4, 1][i % 12];
  let lat = box.s + r() * (box.n - box.s);
  let lng = box.w + r() * (box.e - box.w);
  // Towers just either side of the antimeridian, when the box reaches it.
  if (i % 100 === 3 && box.e >= 179) lng = 179 + r();
  if (i % 100 === 4 && box.w <= -179) lng = -180 + r();
  const name = i % 19 === 0 ? '' : `${pick(KINDS)} ${pick(SAINTS)}`;
  const bellsCount = i % 3 === 0 ? '' : i % 3 === 1 ? 1 + Math.floor(r() * 12) : String(1 + Math.floor(r() * 8));
  return [
    round5(lat), round5(lng), name, status, bits, refs(i, bits, r),
    i % 4 === 0 ? `built ${1100 + Math.floor(r() * 900)}` : '',
    i % 5 === 4 ? '' : pick(PLACES),
    bellsCount,
    bellsCount === '' ? '' : pick(TENORS),
    i % 6 === 0 ? `Synthetic tower ${i}.jpg` : '',
    i % 8 === 0 && name ? `${name} (${pick(PLACES)})` : '',
  ];
}

function generate({ rows = 1000, seed = 1, box = { s: -55, w: -180, n: 70, e: 180 }, built = 1766000000 } = {}) {
  // Positions stay within the document's ranges and the build time is a number.
  const inside = (v, lo, hi) => Number.isFinite(v) && v >= lo && v <= hi;
  if (!(inside(box.s, -90, 90) && inside(box.n, box.s, 90) && inside(box.w, -180, 180) && inside(box.e, box.w, 180))) {
    throw new Error('the box needs -90 <= s <= n <= 90 and -180 <= w <= e <= 180');
  }
  if (!Number.isFinite(built)) throw new Error('the build time needs a number of seconds');
  const r = rng(seed);
  const t = new Array(rows);
  for (let i = 0; i < rows; i++) t[i] = row(i, r, box);
  return { status: STATUS.slice(), t, built, sources: SOURCES.slice() };
}

function parseArgs(argv) {
  const o = {};
  for (let i = 0; i < argv.length; i += 2) {
    const k = argv[i], v = argv[i + 1];
    if (k === '--rows') o.rows = Number(v);
    else if (k === '--seed') o.seed = Number(v);
    else if (k === '--built') o.built = Number(v);
    else if (k === '--out') o.out = v;
    else if (k === '--box') {
      const [s, w, n, e] = String(v).split(',').map(Number);
      o.box = { s, w, n, e };
    } else throw new Error(`unknown option ${k}`);
  }
  if (o.rows !== undefined && !(Number.isInteger(o.rows) && o.rows >= 0)) throw new Error('--rows needs a whole number');
  if (o.box && ![o.box.s, o.box.w, o.box.n, o.box.e].every(Number.isFinite)) throw new Error('--box needs s,w,n,e');
  return o;
}

if (require.main === module) {
  try {
    const o = parseArgs(process.argv.slice(2));
    const text = JSON.stringify(generate(o));
    if (o.out) fs.writeFileSync(o.out, text);
    else process.stdout.write(text);
  } catch (e) {
    process.stderr.write(`gen-bells: ${e.message}\n`);
    process.exit(2);
  }
}

module.exports = { generate, STATUS, SOURCES };
