// Reduced copies of the flat map's pictures. At whole-world zoom a 1600 × 900 view shows
// a 4096 × 2048 picture at a few picture pixels per screen cell, so gathering from the full
// picture misses the cache on nearly every cell. Each picture gets halvings made once, when
// it arrives; a blend then reads, tile by tile of the table, the smallest copy whose pixels
// still cover no more of the picture than one cell of the tile does.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var MAX_LEVEL = 4;   // down to 1/16 of the picture's side
  var OUTSIDE = 255;   // plan entry of a tile wholly beyond the rim

  var copies = typeof WeakMap === 'function' ? new WeakMap() : null;

  function isPow2(v) { return v > 0 && (v & (v - 1)) === 0; }

  // Half of a w × h picture: each pixel is the mean of four, colours weighted by alpha so
  // that see-through pixels do not darken the edges of what is drawn; alpha is the mean.
  function halve(src, w, h) {
    var hw = w >> 1, hh = h >> 1, dst = new Uint32Array(hw * hh), o = 0;
    for (var y = 0; y < hh; y++) {
      var r0 = 2 * y * w, r1 = r0 + w;
      for (var x = 0; x < hw; x++, o++) {
        var p0 = src[r0 + 2 * x], p1 = src[r0 + 2 * x + 1], p2 = src[r1 + 2 * x], p3 = src[r1 + 2 * x + 1];
        var a0 = p0 >>> 24, a1 = p1 >>> 24, a2 = p2 >>> 24, a3 = p3 >>> 24, A = a0 + a1 + a2 + a3;
        var R, G, B;
        // All four opaque or all four clear: the plain mean (the weighted one is then the same).
        if (A === 1020 || A === 0) {
          R = ((p0 & 255) + (p1 & 255) + (p2 & 255) + (p3 & 255) + 2) >> 2;
          G = ((p0 >>> 8 & 255) + (p1 >>> 8 & 255) + (p2 >>> 8 & 255) + (p3 >>> 8 & 255) + 2) >> 2;
          B = ((p0 >>> 16 & 255) + (p1 >>> 16 & 255) + (p2 >>> 16 & 255) + (p3 >>> 16 & 255) + 2) >> 2;
        } else {
          var half = A >> 1;
          R = (((p0 & 255) * a0 + (p1 & 255) * a1 + (p2 & 255) * a2 + (p3 & 255) * a3 + half) / A) | 0;
          G = (((p0 >>> 8 & 255) * a0 + (p1 >>> 8 & 255) * a1 + (p2 >>> 8 & 255) * a2 + (p3 >>> 8 & 255) * a3 + half) / A) | 0;
          B = (((p0 >>> 16 & 255) * a0 + (p1 >>> 16 & 255) * a1 + (p2 >>> 16 & 255) * a2 + (p3 >>> 16 & 255) * a3 + half) / A) | 0;
        }
        dst[o] = (((A + 2) >> 2) << 24 | B << 16 | G << 8 | R) >>> 0;
      }
    }
    return dst;
  }

  // Make and keep the reduced copies of a picture of EW × EH pixel words; returns the
  // list [picture, half, quarter, …]. Sides that are not powers of two, or a picture of
  // another size, get no copies.
  function make(px, EW, EH) {
    var list = [px];
    if (copies && isPow2(EW) && isPow2(EH) && px.length === EW * EH) {
      for (var l = 1, w = EW, h = EH; l <= MAX_LEVEL && w > 1 && h > 1; l++, w >>= 1, h >>= 1) {
        list.push(halve(list[l - 1], w, h));
      }
      copies.set(px, list);
    }
    return list;
  }

  // The copies made for a picture, or the picture alone.
  function of(px) {
    return (copies && copies.get(px)) || [px];
  }

  // Level for a place ρ radians from the centre: a cell there spans `step` picture pixels
  // radially (distances from the centre are true) and step · sin ρ / ρ across (the disc
  // stretches its outer part around the rim). Level l averages 2^l × 2^l pixels; it is the
  // largest whose pixel covers no more picture than the cell does, so l is the largest with
  // 2^l at most the geometric mean of the two spans. Across the stretch near the rim that
  // can average up to twice the cell's narrow side; beyond the rim the level is 0.
  // `radial` takes the radial span alone: the fast pass, a soft preview that the full pass
  // replaces 220 ms later, reads one level for the whole disc.
  function levelAt(step, rho, max, radial) {
    if (!(rho < Math.PI)) return 0;
    var span = radial ? step : step * (rho < 1e-9 ? 1 : Math.sqrt(Math.sin(rho) / rho));
    var l = 0;
    while (l < max && span >= 2 << l) l++;
    return l;
  }

  // Picture pixels per table cell along a great circle at the picture's coarsest: a cell is
  // s / S radians, and a picture pixel is π / EH radians of latitude and, east–west, at
  // most 2π / EW radians.
  function cellStep(F, s, EW, EH) {
    return s / F.S * Math.min(EH / Math.PI, EW / (2 * Math.PI));
  }

  // One level per tile of the w × h table (cells s CSS pixels wide, frame F), from the
  // tile's corner nearest the rim, where the cell covers least; at most `max`. With
  // `radial` (the fast pass), from the radial span alone, so one level inside the rim.
  function plan(F, w, h, s, EW, EH, max, radial) {
    var TILE = api.TILE;
    var tw = Math.ceil(w / TILE), th = Math.ceil(h / TILE), out = new Uint8Array(tw * th);

    var step = cellStep(F, s, EW, EH), rim = Math.PI * F.S + 2 * s;
    for (var ty = 0, t = 0; ty < th; ty++) {
      var y0 = ty * TILE * s - F.cy, y1 = Math.min(h, (ty + 1) * TILE) * s - F.cy;
      var dy = Math.max(Math.abs(y0), Math.abs(y1));
      for (var tx = 0; tx < tw; tx++, t++) {
        var x0 = tx * TILE * s - F.cx, x1 = Math.min(w, (tx + 1) * TILE) * s - F.cx;
        var dx = Math.max(Math.abs(x0), Math.abs(x1));
        // Nearest point of the tile to the centre; a tile wholly beyond the rim is OUTSIDE.
        var nx = x0 > 0 ? x0 : x1 < 0 ? -x1 : 0, ny = y0 > 0 ? y0 : y1 < 0 ? -y1 : 0;
        if (Math.sqrt(nx * nx + ny * ny) > rim) { out[t] = OUTSIDE; continue; }
        out[t] = levelAt(step, radial ? 0 : Math.sqrt(dx * dx + dy * dy) / F.S, max, radial);
      }
    }
    return { tile: TILE, tw: tw, th: th, level: out };
  }

  var api = VT.flatReduced = { MAX_LEVEL: MAX_LEVEL, OUTSIDE: OUTSIDE, TILE: 32, halve: halve, make: make, of: of,
    levelAt: levelAt, cellStep: cellStep, plan: plan };
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
