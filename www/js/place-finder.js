// Places asked of the public geocoder, only when a search is submitted: at most one
// request a second (its usage policy forbids more, and search-as-you-type), and
// every answer kept for the session, so the same text is never asked twice.
// VT.placeFinder(opts) gives find(q) -> a promise of {lat, lng} or null (no such
// place); it rejects when the geocoder does not answer. opts: address(q) the request
// address, fetch, now() in ms, later(fn, ms), store (sessionStorage or null).
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var GAP_MS = 1000;
  var STORE_KEY = 'vt.places';

  // The geocoder's answer: where its first place lies, or null when it has none.
  function placeOf(list) {
    var first = Array.isArray(list) ? list[0] : null;
    var lat = first ? Number(first.lat) : NaN, lng = first ? Number(first.lon) : NaN;
    return first && isFinite(lat) && isFinite(lng) ? { lat: lat, lng: lng } : null;
  }

  function readStore(store) {
    try {
      var v = store ? JSON.parse(store.getItem(STORE_KEY) || '{}') : {};
      return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
    } catch (e) { return {}; }
  }

  function placeFinder(opts) {
    var kept = readStore(opts.store), lastAt = -Infinity, queue = Promise.resolve();

    function keep(q, place) {
      kept[q] = place;
      try { if (opts.store) opts.store.setItem(STORE_KEY, JSON.stringify(kept)); } catch (e) { /* kept in memory */ }
    }

    // One request after another, each at least GAP_MS after the one before.
    function ask(q) {
      var wait = lastAt + GAP_MS - opts.now();
      var start = wait > 0 ? new Promise(function (ok) { opts.later(ok, wait); }) : Promise.resolve();
      return start.then(function () {
        lastAt = opts.now();
        return opts.fetch(opts.address(q));
      }).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.json();
      }).then(function (list) {
        var place = placeOf(list);
        keep(q, place);
        return place;
      });
    }

    function find(q) {
      if (Object.prototype.hasOwnProperty.call(kept, q)) return Promise.resolve(kept[q]);
      var run = queue.then(function () {
        return Object.prototype.hasOwnProperty.call(kept, q) ? kept[q] : ask(q);
      });
      queue = run.catch(function () { /* the next one asks on */ });
      return run;
    }

    return { find: find };
  }

  placeFinder.GAP_MS = GAP_MS;
  placeFinder.placeOf = placeOf;
  VT.placeFinder = placeFinder;
  if (typeof module === 'object' && module.exports) module.exports = placeFinder;
})(typeof window !== 'undefined' ? window : globalThis);
