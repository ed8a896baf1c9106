// The orbit worker: keeps the element sets of the page's satellite lists as orbit records
// and propagates them off the page's thread. Messages (all with the page's request id):
//   {kind: 'sets', key, lines: [line 1, line 2, ...]}  keep a list's sets under key
//   {kind: 'drop', key}                                forget them
//   {kind: 'move', id, key, t, place}  -> {id, geo: Float64Array, scene: Float32Array, over}
//                                  (VT.satPlaces at the instant t, handed over, not copied;
//                                  with a place, the satellites overhead there: VT.passOverhead)
//   {kind: 'passes', id, keys, place, from, hours, lead, limit} -> {id, total, passes}
//                                  (VT.passes, the first limit of them by VT.passRanked)
// A request that fails is answered {id, error}; a pass request ended by a newer one {id, dropped}. The same propagation and pass code as
// the page's own (core.js, passes.js), so both give the same numbers.
/* global importScripts, satellite */
'use strict';
if (typeof importScripts === 'function') importScripts('../lib/satellite.min.js', 'core.js?v=1', 'passes.js?v=1');

var VT = self.VT;
var sets = new Map();
var PASS_SLICE = 200; // satellites a pass slice works out before the worker reads its messages
var latest = 0;       // the pass request being worked out

// Orbit records of line pairs; a pair the library refuses holds null (never placed).
function build(lines) {
  var out = new Array(lines.length >> 1);
  for (var i = 0; i < out.length; i++) {
    try { out[i] = satellite.twoline2satrec(lines[2 * i], lines[2 * i + 1]); } catch (err) { out[i] = null; }
  }
  return out;
}

var handlers = {
  sets: function (m) { sets.set(m.key, build(m.lines || [])); },
  drop: function (m) { sets.delete(m.key); },
  move: function (m) {
    var recs = sets.get(m.key) || [];
    var geo = new Float64Array(recs.length * 4), scene = new Float32Array(recs.length * 3);
    VT.satPlaces(satellite, recs, m.t, geo, scene);
    var over = m.place ? VT.passOverhead(satellite, recs, m.place, m.t, geo) : null;
    self.postMessage({ id: m.id, geo: geo, scene: scene, over: over }, [geo.buffer, scene.buffer]);
  },
  // Worked out a slice of satellites at a time, so that the moves asked meanwhile are
  // answered between slices; a newer request ends an older one.
  passes: function (m) {
    var recs = [], found = [], at = 0;
    (m.keys || []).forEach(function (k) { recs.push.apply(recs, sets.get(k) || []); });
    latest = m.id;
    (function slice() {
      if (latest !== m.id) { self.postMessage({ id: m.id, dropped: true }); return; }
      try {
        var end = Math.min(recs.length, at + PASS_SLICE);
        found.push.apply(found, VT.passes(satellite, recs, m.place, m.from, m.hours, at, end));
        at = end;
        if (at < recs.length) { setTimeout(slice, 0); return; }
        self.postMessage({ id: m.id, total: found.length, passes: VT.passRanked(found, m.lead || 0, m.limit) });
      } catch (err) {
        self.postMessage({ id: m.id, error: String((err && err.message) || err) });
      }
    })();
  }
};

self.onmessage = function (e) {
  var m = e.data || {};
  try {
    if (handlers[m.kind]) handlers[m.kind](m);
  } catch (err) {
    if (m.id) self.postMessage({ id: m.id, error: String((err && err.message) || err) });
  }
};
