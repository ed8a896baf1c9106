#!/usr/bin/env node
// Resident memory of the host under many cache keys, measured from outside
// (VmRSS of the process): 30,000 small radar tiles, then bodies of 1 MiB
// under distinct radar picture sizes, then the same again, against the
// cache's byte bound. Run by bench/host/memory.sh.
//   node bench/host/memory.js <host port> <host pid> <fixture base> <bound MiB> <big bodies> [round]
// A later round (a soak repeats this) asks for tiles no earlier round asked for.
'use strict';
const fs = require('fs');
const http = require('http');

const [port, pid, fixture, boundMiB, bigCount, round = '0'] = process.argv.slice(2);
const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.get(url, { agent, headers }, (res) => {
      let n = 0;
      res.on('data', (c) => { n += c.length; });
      res.on('end', () => resolve({ status: res.statusCode, bytes: n }));
    });
    req.on('error', reject);
  });
}

function rssMiB() {
  const m = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]) / 1024;
}

async function all(queries) {
  const host = `127.0.0.1:${port}`;
  let next = 0, failed = 0;
  async function worker() {
    while (next < queries.length) {
      const q = queries[next++];
      const r = await get(`http://${host}/vantorel/proxy.php?${q}`, { Host: host });
      if (r.status !== 200) failed++;
    }
  }
  await Promise.all(Array.from({ length: 16 }, worker));
  return failed;
}

// The radar picture of width w (square pixels, as the host accepts them).
const picture = (w) => `k=iem&w=${w}&h=${Math.floor((w * 28 + 31) / 62)}`;

async function main() {
  const rows = [];
  const phase = async (what, queries) => {
    const failed = queries.length ? await all(queries) : 0;
    rows.push([what, rssMiB(), failed]);
  };
  await phase('start', []);
  const tiles = [];
  for (let p = Number(round) * 2; tiles.length < 30000; p++) {
    for (let x = 0; x < 128; x++) for (let y = 0; y < 128; y++) tiles.push(`k=rvtile&path=/v2/radar/f${p}&z=7&x=${x}&y=${y}`);
  }
  await phase('30,000 small tiles', tiles.slice(0, 30000));
  await get(`${fixture}/__ctl/mode?path=/cgi-bin/wms/nexrad/n0q.cgi&bytes=1048576`);
  const n = Number(bigCount);
  await phase(`${n} bodies of 1 MiB`, Array.from({ length: n }, (_, i) => picture(221 + i)));
  await phase(`${n} other bodies of 1 MiB`, Array.from({ length: n }, (_, i) => picture(221 + n + i)));
  console.log(`cache bound ${boundMiB} MiB; VmRSS of the host, measured from outside`);
  console.log('after                           VmRSS MiB   failed');
  for (const [what, rss, failed] of rows) console.log(`${what.padEnd(32)}${rss.toFixed(1).padStart(9)}${String(failed).padStart(9)}`);
  agent.destroy();
}

main().catch((e) => { console.error(e); process.exit(1); });
