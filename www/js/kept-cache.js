// What a map view makes of the pictures it is shown (a texture on the GPU), kept per
// picture within a memory budget, so that stepping back to a picture already seen makes
// nothing again. Keys are objects (one per kept frame of the clock); the least recently
// used goes first, never one that keep() says is in use now, and free() releases what goes.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // budget: bytes; free(value): release a value that goes; keep(value): true while in use.
  VT.keptCache = function (budget, free, keep) {
    var entries = new Map(); // key -> { value, bytes }, least recently used first
    var total = 0;

    // The value kept for key (now the most recently used), or undefined.
    function get(key) {
      var e = entries.get(key);
      if (!e) return undefined;
      entries.delete(key);
      entries.set(key, e);
      return e.value;
    }

    // Keep value for key, weighing bytes; call trim() once it is in use.
    function set(key, value, bytes) {
      var e = entries.get(key);
      if (e) { entries.delete(key); total -= e.bytes; if (e.value !== value) free(e.value); }
      entries.set(key, { value: value, bytes: bytes });
      total += bytes;
    }

    // Whether value is one of those kept.
    function holds(value) {
      var found = false;
      entries.forEach(function (e) { if (e.value === value) found = true; });
      return found;
    }

    // Release the least recently used until the rest fit the budget; those in use stay.
    function trim() {
      var out = [], over = total - budget;
      entries.forEach(function (e, key) {
        if (over <= 0 || (keep && keep(e.value))) return;
        out.push(key);
        over -= e.bytes;
      });
      out.forEach(function (key) {
        var e = entries.get(key);
        entries.delete(key);
        total -= e.bytes;
        free(e.value);
      });
      return out.length;
    }

    function clear() {
      entries.forEach(function (e) { free(e.value); });
      entries.clear();
      total = 0;
    }

    return {
      budget: budget, get: get, set: set, holds: holds, trim: trim, clear: clear,
      bytes: function () { return total; },
      size: function () { return entries.size; }
    };
  };

  if (typeof module === 'object' && module.exports) module.exports = VT.keptCache;
})(typeof window !== 'undefined' ? window : globalThis);
