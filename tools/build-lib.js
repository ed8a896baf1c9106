#!/usr/bin/env node
// Produce www/lib/, www/data/land-110m.json and www/data/countries-110m.json from the pinned npm packages.
// Everything written here is generated and ignored by git.
'use strict';
const fs = require('fs');
const path = require('path');
const esbuild = require('esbuild');

const root = path.resolve(__dirname, '..');
const mod = (...p) => path.join(root, 'node_modules', ...p);
const lib = path.join(root, 'www', 'lib');
fs.mkdirSync(lib, { recursive: true });

const copies = [
  [mod('leaflet', 'dist', 'leaflet.js'), path.join(lib, 'leaflet.js')],
  [mod('leaflet', 'dist', 'leaflet.css'), path.join(lib, 'leaflet.css')],
  [mod('satellite.js', 'dist', 'satellite.min.js'), path.join(lib, 'satellite.min.js')],
  [mod('topojson-client', 'dist', 'topojson-client.min.js'), path.join(lib, 'topojson-client.min.js')],
  [mod('world-atlas', 'land-110m.json'), path.join(root, 'www', 'data', 'land-110m.json')],
  [mod('world-atlas', 'countries-110m.json'), path.join(root, 'www', 'data', 'countries-110m.json')],
];
for (const [from, to] of copies) fs.copyFileSync(from, to);

// globe.gl and three in one script that defines the globals Globe and THREE.
esbuild.buildSync({
  stdin: {
    contents: "import Globe from 'globe.gl';\nimport * as THREE from 'three';\nwindow.Globe = Globe;\nwindow.THREE = THREE;\n",
    resolveDir: root,
    loader: 'js',
  },
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['es2020'],
  legalComments: 'none',
  outfile: path.join(lib, 'globe-bundle.min.js'),
  logLevel: 'warning',
});
console.log('www/lib, www/data/land-110m.json and www/data/countries-110m.json written');
