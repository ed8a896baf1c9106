// The country a position lies in, from a small world set of country outlines (GeoJSON
// features with properties.name, longitudes within -180 ... 180). The outlines are
// filed once in a grid of one-degree cells, so a look-up tests only the few outlines
// whose box covers its cell. A position just outside every outline (a coast the
// coarse set cuts off) takes the country whose edge lies nearest, within NEAR_DEG.
// VT.countryOf(features) gives of(lat, lng) -> the name, or '' for none.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var NEAR_DEG = 0.5;

  function cellOf(lat, lng) {
    var x = Math.min(359, Math.max(0, Math.floor(lng + 180)));
    var y = Math.min(179, Math.max(0, Math.floor(lat + 90)));
    return y * 360 + x;
  }

  // Even-odd rule over every ring of a polygon (outer ring and holes).
  function inside(rings, lat, lng) {
    var hit = false;
    for (var r = 0; r < rings.length; r++) {
      var ring = rings[r];
      for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        var yi = ring[i][1], yj = ring[j][1];
        if ((yi > lat) !== (yj > lat) &&
          lng < (ring[j][0] - ring[i][0]) * (lat - yi) / (yj - yi) + ring[i][0]) hit = !hit;
      }
    }
    return hit;
  }

  // Squared distance in degrees (longitude shrunk by k = cos(lat)) to the nearest edge.
  function edgeDistance(rings, lat, lng, k) {
    var best = Infinity;
    for (var r = 0; r < rings.length; r++) {
      var ring = rings[r];
      for (var i = 1; i < ring.length; i++) {
        var ax = ring[i - 1][0] * k, ay = ring[i - 1][1], bx = ring[i][0] * k, by = ring[i][1];
        var px = lng * k, dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        var t = len ? Math.max(0, Math.min(1, ((px - ax) * dx + (lat - ay) * dy) / len)) : 0;
        var ex = ax + t * dx - px, ey = ay + t * dy - lat, d = ex * ex + ey * ey;
        if (d < best) best = d;
      }
    }
    return best;
  }

  function countryOf(features) {
    var polys = [], grid = new Array(360 * 180);
    (features || []).forEach(function (f) {
      var g = f && f.geometry, name = f && f.properties && f.properties.name;
      if (!g || !name) return;
      var list = g.type === 'Polygon' ? [g.coordinates] : g.type === 'MultiPolygon' ? g.coordinates : [];
      list.forEach(function (rings) {
        var box = { s: 90, w: 180, n: -90, e: -180 };
        rings[0].forEach(function (p) {
          if (p[1] < box.s) box.s = p[1]; if (p[1] > box.n) box.n = p[1];
          if (p[0] < box.w) box.w = p[0]; if (p[0] > box.e) box.e = p[0];
        });
        var k = polys.push({ name: String(name), rings: rings, box: box }) - 1;
        for (var y = Math.floor(box.s + 90); y <= Math.min(179, Math.floor(box.n + 90)); y++) {
          for (var x = Math.floor(box.w + 180); x <= Math.min(359, Math.floor(box.e + 180)); x++) {
            var c = y * 360 + x;
            (grid[c] || (grid[c] = [])).push(k);
          }
        }
      });
    });

    function near(lat, lng) {
      var best = NEAR_DEG * NEAR_DEG, name = '', k = Math.cos(lat * Math.PI / 180), seen = {};
      for (var dy = -1; dy <= 1; dy++) {
        for (var dx = -1; dx <= 1; dx++) {
          var cands = grid[cellOf(lat + dy, lng + dx)] || [];
          for (var i = 0; i < cands.length; i++) {
            if (seen[cands[i]]) continue;
            seen[cands[i]] = true;
            var p = polys[cands[i]], d = edgeDistance(p.rings, lat, lng, k);
            if (d < best) { best = d; name = p.name; }
          }
        }
      }
      return name;
    }

    return function of(lat, lng) {
      if (!(lat >= -90 && lat <= 90 && lng >= -180 && lng <= 180)) return '';
      var cands = grid[cellOf(lat, lng)] || [];
      for (var i = 0; i < cands.length; i++) {
        var p = polys[cands[i]], b = p.box;
        if (lat >= b.s && lat <= b.n && lng >= b.w && lng <= b.e && inside(p.rings, lat, lng)) return p.name;
      }
      return near(lat, lng);
    };
  }

  countryOf.NEAR_DEG = NEAR_DEG;
  VT.countryOf = countryOf;
  if (typeof module === 'object' && module.exports) module.exports = countryOf;
})(typeof window !== 'undefined' ? window : globalThis);
