#!/usr/bin/env node
// Layer search benchmark: VT.findLayers.search over 30,000 satellites, 10,000 aircraft
// and 150,000 bell towers against a plain substring loop over the same names (already
// lower-cased, so the loop does nothing but indexOf), side by side in the same run.
// Prints milliseconds per search for a few queries as a user types them, the ratio of
// the search to the plain loop (goal: at most 1.5), and what the first search after a
// refresh costs (the folded texts of a new list are made then), against the loop that
// lower-cases each name as it goes. The page searches as the user types in slices
// (searchInSlices): for it the table gives the work of all its slices against the same
// loop, and the longest slice, which is how long a key can wait (goal: under a frame,
// 16 ms), for each query and for the first search after a refresh.
// Run by hand: node bench/core/find.js [runs]
'use strict';
const find = require('../../www/js/find-layers.js');

const RUNS = Number(process.argv[2]) || 40;
const WORDS = ['north', 'saint', 'church', 'tower', 'alpha', 'delta', 'station', 'mary', 'peter', 'kirk', 'bay', 'hill'];

// Names as the loaders give them, from a fixed seed.
function lists() {
  let seed = 7;
  const rnd = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
  const pick = (a) => a[Math.floor(rnd() * a.length)];
  const sats = Array.from({ length: 30000 }, (_, i) => ({ name: `${pick(['STARLINK', 'ONEWEB', 'COSMOS', 'NOAA', 'IRIDIUM'])}-${i}`, terms: String(10000 + i) }));
  const planes = Array.from({ length: 10000 }, (_, i) => {
    const call = pick(['DLH', 'BAW', 'AFR', 'UAL', 'RYR']) + (100 + i % 900);
    return { name: call, terms: `${call} N${i}A ${pick(['A20N', 'B738', 'C172', 'A359'])} ${(0xa00000 + i).toString(16)}` };
  });
  const towers = Array.from({ length: 150000 }, () => ({ name: `${pick(['St', 'Église', 'Old', 'New'])} ${pick(WORDS)} ${pick(WORDS)}` }));
  return { starlink: sats, planes, bells: towers };
}

async function main() {
  const data = lists();
  const byId = { starlink: { sats: true } };
  const ids = Object.keys(data);
  const lower = ids.map((id) => data[id].map((p) => (p.terms ? p.name + ' ' + p.terms : p.name).toLowerCase()));
  const plain = (q) => {
    const out = [];
    for (const names of lower) for (let i = 0; i < names.length; i++) if (names[i].indexOf(q) >= 0) out.push(i);
    return out.length;
  };
  const plainLowering = (q) => {
    let n = 0;
    for (const id of ids) {
      const list = data[id];
      for (let i = 0; i < list.length; i++) {
        const p = list[i];
        if ((p.terms ? p.name + ' ' + p.terms : p.name).toLowerCase().indexOf(q) >= 0) n++;
      }
    }
    return n;
  };
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const time = (fn) => { const t = process.hrtime.bigint(); fn(); return Number(process.hrtime.bigint() - t) / 1e6; };

  // The search in slices as the page runs it, each slice a task of its own: the work of
  // all slices, the longest one, and when the results came (ms).
  const sliced = (lists, q) => new Promise((resolve) => {
    const spans = [];
    const start = performance.now();
    const run = (fn) => setImmediate(() => spans.push(time(fn)));
    let first = 0;
    first = time(() => find.searchInSlices(lists, q, byId, { later: run, done: (r) => {
      setImmediate(() => resolve({ work: first + spans.reduce((a, b) => a + b, 0), longest: Math.max(first, ...spans),
        after: performance.now() - start, total: r.total }));
    } }));
  });

  // The first search over new lists: folded texts made, against the loop that lower-cases.
  const fresh = () => ({ starlink: data.starlink.slice(), planes: data.planes.slice(), bells: data.bells.slice() });
  const first = time(() => find.search(fresh(), 'sa', byId));
  const firstPeer = time(() => plainLowering('sa'));
  const firstSliced = await sliced(fresh(), 'sa');

  const queries = ['s', 'sa', 'sai', 'saint', 'saint m', 'dlh1', 'a359', '25544', 'zzz'];
  for (let i = 0; i < 5; i++) for (const q of queries) { find.search(data, q, byId); plain(q); }
  console.log(`rows ${ids.map((id, k) => `${id} ${lower[k].length}`).join(', ')}; ${RUNS} runs each, alternating`);
  console.log('query      search ms   plain ms   ratio   in slices ms   ratio   longest slice ms');
  let worst = 0, worstSliced = 0, longest = 0;
  for (const q of queries) {
    const a = [], b = [], s = [], l = [];
    for (let r = 0; r < RUNS; r++) {
      if (r % 2) { a.push(time(() => find.search(data, q, byId))); b.push(time(() => plain(q.split(' ')[0]))); } else {
        b.push(time(() => plain(q.split(' ')[0]))); a.push(time(() => find.search(data, q, byId)));
      }
      const got = await sliced(data, q);
      s.push(got.work); l.push(got.longest);
    }
    const ratio = median(a) / median(b), ratioSliced = median(s) / median(b);
    worst = Math.max(worst, ratio);
    worstSliced = Math.max(worstSliced, ratioSliced);
    longest = Math.max(longest, ...l);
    console.log(`${q.padEnd(10)} ${median(a).toFixed(2).padStart(9)} ${median(b).toFixed(2).padStart(10)} ${ratio.toFixed(2).padStart(7)}` +
      `${median(s).toFixed(2).padStart(15)} ${ratioSliced.toFixed(2).padStart(7)} ${Math.max(...l).toFixed(2).padStart(18)}`);
  }
  console.log(`worst ratio ${worst.toFixed(2)}, in slices ${worstSliced.toFixed(2)} (goal at most 1.5); longest slice ${longest.toFixed(2)} ms (goal under 16)`);
  console.log(`first search after a refresh ${first.toFixed(1)} ms; a loop lower-casing every name ${firstPeer.toFixed(1)} ms; ratio ${(first / firstPeer).toFixed(2)}`);
  console.log(`first search after a refresh in slices: results after ${firstSliced.after.toFixed(1)} ms, work ${firstSliced.work.toFixed(1)} ms ` +
    `(ratio ${(firstSliced.work / firstPeer).toFixed(2)} to the lower-casing loop), longest slice ${firstSliced.longest.toFixed(2)} ms (goal under 16)`);
}

main();
