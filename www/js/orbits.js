// The page's side of the orbit worker (orbit-worker.js): satellite lists are moved, and
// passes over a place worked out, in the worker, off the page's thread; the page gets the
// places back as typed arrays handed over whole, writes them into the records and hands
// the dots' places to the view to upload. A list's element sets go to the worker once,
// the first time it is moved, and are dropped there when the list is gone. Without a
// worker (a page opened from a file, an old browser, a worker that failed to start) the
// same code runs on the page's thread, so the layers work all the same.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var WORKER = 'js/orbit-worker.js?v=1';

  var worker = null;
  var broken = false;      // no worker, or it failed: everything on this thread
  var nextId = 1;
  var waiting = new Map(); // request id -> {answer(message), alone()}: what to do with the worker's answer, or without it
  var keys = typeof WeakMap === 'function' ? new WeakMap() : null; // list -> its key in the worker
  var nextKey = 1;
  var gone = typeof root.FinalizationRegistry === 'function'
    ? new root.FinalizationRegistry(function (key) { if (worker) worker.postMessage({ kind: 'drop', key: key }); })
    : null;

  // Run every waiting request on this thread from now on.
  function fail() {
    broken = true;
    if (worker) { try { worker.terminate(); } catch (e) { /* already gone */ } }
    worker = null;
    var left = Array.from(waiting.values());
    waiting.clear();
    left.forEach(function (w) { w.alone(); });
  }

  function started() {
    if (worker || broken) return worker;
    try {
      var proto = root.location && root.location.protocol;
      if (typeof root.Worker !== 'function' || !keys || (proto !== 'http:' && proto !== 'https:')) throw new Error('no worker');
      worker = new root.Worker(WORKER);
    } catch (e) {
      broken = true;
      return null;
    }
    worker.onmessage = function (ev) {
      var m = ev.data || {}, w = waiting.get(m.id);
      if (!w) return;
      waiting.delete(m.id);
      if (m.dropped) return; // a newer request of the same kind took its place
      if (m.error) w.alone(); else w.answer(m);
    };
    worker.onerror = function (ev) { if (ev && ev.preventDefault) ev.preventDefault(); fail(); };
    return worker;
  }

  // The list's key in the worker; its element sets are sent the first time. 0 for a list
  // with a record that has no element lines (made elsewhere than by the loader): the worker
  // could not place it, so such a list is moved on this thread.
  function keyOf(list) {
    var key = keys.get(list);
    if (key !== undefined) return key;
    var lines = new Array(list.length * 2);
    for (var i = 0; i < list.length; i++) {
      var l = list[i] && list[i].tle;
      if (!l) { keys.set(list, 0); return 0; }
      lines[2 * i] = l[0];
      lines[2 * i + 1] = l[1];
    }
    key = nextKey++;
    worker.postMessage({ kind: 'sets', key: key, lines: lines });
    keys.set(list, key);
    if (gone) gone.register(list, key);
    return key;
  }

  function ask(message, answer, alone) {
    if (!started()) { alone(); return; }
    var id = nextId++;
    message.id = id;
    waiting.set(id, { answer: answer, alone: alone });
    worker.postMessage(message);
  }

  var place = null;        // the observer's place for "overhead now", or null
  var overheadFns = [];

  // Tell those who follow "overhead now" what stands over the place in list: [{sat, el, az}].
  function overheadOf(list, over) {
    if (!over || !place) return;
    var found = over.map(function (o) { return { sat: list[o.i], el: o.el, az: o.az }; });
    overheadFns.forEach(function (fn) { fn(list, found); });
  }

  // Move the satellites of list to the instant at (as VT.satMove takes it) and call
  // done(scene) with the dots' places (VT.satPlaces) once the records are written: at
  // once on this thread, later with the worker. With a place set, what stands overhead
  // there goes to the onOverhead functions.
  function move(list, at, done) {
    var t = VT.satInstant(at), here = place;
    function alone() {
      var geo = new Float64Array(list.length * 4), scene = new Float32Array(list.length * 3), recs = VT.satrecsOf(list);
      VT.satPlaces(root.satellite, recs, t, geo, scene);
      VT.satApply(list, geo);
      done(scene);
      if (here) overheadOf(list, VT.passOverhead(root.satellite, recs, here, t, geo));
    }
    var key = started() ? keyOf(list) : 0;
    if (!key) { alone(); return; }
    ask({ kind: 'move', key: key, t: t, place: here }, function (m) {
      if (m.geo.length !== list.length * 4) { alone(); return; }
      VT.satApply(list, m.geo);
      done(m.scene);
      overheadOf(list, m.over);
    }, alone);
  }

  // The passes over place within hours from the instant from of the satellites of the
  // lists (VT.passes), the first limit of them as VT.passRanked lists them with the first
  // lead satellites (the stations) first: done({total, passes}) with each pass's record as `sat`.
  function passes(lists, where, from, hours, limit, done, lead) {
    var all = [];
    lists.forEach(function (l) { all.push.apply(all, l); });
    function named(total, found) {
      done({ total: total, passes: found.map(function (p) { p.sat = all[p.i]; return p; }) });
    }
    function alone() {
      var found = VT.passes(root.satellite, VT.satrecsOf(all), where, from, hours);
      named(found.length, VT.passRanked(found, lead || 0, limit));
    }
    var keyed = started() ? lists.map(keyOf) : [];
    if (!keyed.length || keyed.indexOf(0) >= 0) { alone(); return; }
    ask({ kind: 'passes', keys: keyed, place: where, from: from, hours: hours, lead: lead || 0, limit: limit },
      function (m) { named(m.total, m.passes); }, alone);
  }

  VT.orbits = {
    move: move,
    passes: passes,
    // The place ({lat, lng}) whose "overhead now" every move works out from now on (null: none).
    place: function (p) { place = p ? { lat: p.lat, lng: p.lng } : null; },
    onOverhead: function (fn) { overheadFns.push(fn); },
    // Whether the work runs in the worker (false before the first request).
    inWorker: function () { return !!worker && !broken; }
  };
  if (typeof module === 'object' && module.exports) module.exports = VT.orbits;
})(typeof window !== 'undefined' ? window : globalThis);
