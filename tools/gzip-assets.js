#!/usr/bin/env node
// Compresses the asset tree once, at build time: for every file of the www
// folder whose gzip form (zlib, best level, no name or time in its header, so
// the same file always gives the same bytes) saves at least a tenth, writes
// <out>/<path>.gz; removes the .gz files of files that are gone or no longer
// gain. The host embeds these beside the files (tools/embed-assets.cmake) and
// sends them to clients that take gzip. Writes only what changed.
//
//   node tools/gzip-assets.js <www folder> <out folder>
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [www, out] = process.argv.slice(2);
if (!www || !out) {
  console.error('usage: node tools/gzip-assets.js <www folder> <out folder>');
  process.exit(2);
}

// Relative paths of the files under `dir`, hidden files and folders left out (as the embedding does).
function files(dir, rel = '') {
  const found = [];
  for (const entry of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
    if (entry.name.startsWith('.')) continue;
    const child = rel ? rel + '/' + entry.name : entry.name;
    if (entry.isDirectory()) found.push(...files(dir, child));
    else if (entry.isFile()) found.push(child);
  }
  return found;
}

const kept = new Set();
for (const rel of files(www)) {
  const bytes = fs.readFileSync(path.join(www, rel));
  const packed = zlib.gzipSync(bytes, { level: 9 });
  if (packed.length > bytes.length * 0.9) continue;
  const target = path.join(out, rel + '.gz');
  kept.add(path.resolve(target));
  const old = fs.existsSync(target) ? fs.readFileSync(target) : null;
  if (old && old.equals(packed)) continue;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, packed);
}
if (fs.existsSync(out)) {
  for (const rel of files(out)) {
    const p = path.resolve(path.join(out, rel));
    if (!kept.has(p)) fs.rmSync(p);
  }
}
