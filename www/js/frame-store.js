// Pictures and answers kept for the clock, so that stepping back to an instant
// already seen, and every step of play once loaded, asks the network nothing.
// Entries are promises, grouped by the first word of their key (one group per
// source); each group keeps its newest PER_GROUP entries (more while play loops over
// a longer span, as long as all pictures held stay within LONG_SPAN_BYTES: keep), a
// failed one is dropped.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var PER_GROUP = 16; // more than the 13 steps of two hours of play
  // Pictures a longer span keeps beyond PER_GROUP a group, in all (24 hours of a
  // 4096 x 2048 picture would be 4.6 GB).
  var LONG_SPAN_BYTES = 1024 * 1024 * 1024;
  var perGroup = PER_GROUP;
  var groups = new Map(); // group -> Map(key -> { p, made, value })

  function groupOf(key) {
    var i = key.indexOf(' ');
    return i < 0 ? key : key.slice(0, i);
  }

  // The entry under key, made with make() when there is none or it is older than
  // maxAgeMs (no limit when maxAgeMs is missing; 0 always makes a new one).
  function get(key, make, maxAgeMs) {
    var name = groupOf(key), g = groups.get(name);
    if (!g) { g = new Map(); groups.set(name, g); }
    var e = g.get(key);
    var now = Date.now();
    if (e && (maxAgeMs === undefined || now - e.made < maxAgeMs)) {
      g.delete(key); g.set(key, e); // newest use last
      return e.p;
    }
    e = { p: null, made: now, value: null };
    e.p = Promise.resolve().then(make);
    e.p.then(function (v) { e.value = v; trim(g); }, function () { if (g.get(key) === e) g.delete(key); });
    g.delete(key);
    g.set(key, e);
    trim(g);
    return e.p;
  }

  // The least recently used entries of a group go while it holds more than it
  // keeps, or more than PER_GROUP with the pictures held past their bound.
  function trim(g) {
    while (g.size > perGroup || (g.size > PER_GROUP && bytes().all > LONG_SPAN_BYTES)) g.delete(g.keys().next().value);
  }

  // Pixel bytes of the pictures held (canvases and images, a kept frame's picture or a
  // record's canvas; four bytes a pixel), per group and in all.
  function bytes() {
    var out = { all: 0 };
    groups.forEach(function (g, name) {
      var n = 0;
      g.forEach(function (e) {
        var v = e.value && (e.value.picture || e.value.canvas) || e.value;
        if (!v || typeof v !== 'object') return;
        var w = v.naturalWidth || v.width, h = v.naturalHeight || v.height;
        if (w > 0 && h > 0) n += w * h * 4;
      });
      if (n) { out[name] = n; out.all += n; }
    });
    return out;
  }

  // Forget the entry under key (a picture with holes is asked again next time).
  function drop(key) {
    var g = groups.get(groupOf(key));
    if (g) g.delete(key);
  }

  // Keep at least n entries a group (never fewer than PER_GROUP).
  function keep(n) { perGroup = Math.max(PER_GROUP, Math.floor(n) || 0); }

  function size(name) { var g = groups.get(name); return g ? g.size : 0; }

  function clear() { groups.clear(); }

  VT.frames = { PER_GROUP: PER_GROUP, LONG_SPAN_BYTES: LONG_SPAN_BYTES, get: get, drop: drop, bytes: bytes, size: size, keep: keep, clear: clear };

  if (typeof module === 'object' && module.exports) module.exports = VT.frames;
})(typeof window !== 'undefined' ? window : globalThis);
