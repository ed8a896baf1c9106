// "My location" on the map pages: one position from the browser, and when there
// is none, the reason in words with what to do instead. Pure words in
// VT.locateText; VT.myLocation(notice, go) asks and reports through a notice
// (notice.js). Loaded after the shared page script.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // A position may take a while (a phone finding satellites), not forever.
  var LOCATE_LIMIT_MS = 20000;

  // Why there is no position, by the browser's error code (1 refused, 2 not
  // available, 3 too slow), or 0 when the browser gives no location at all.
  var WORDS = {
    0: 'This browser does not give your location. Find the place on the map by hand instead.',
    1: 'Your location was refused. Allow location for this page in the browser\u2019s site settings, then try again.',
    2: 'Your location is not available right now (no position could be found). Try again in a moment.',
    3: 'Finding your location took too long. Try again, ideally where the device can find a signal.'
  };
  var KINDS = { 0: 'hint', 1: 'warn', 2: 'error', 3: 'error' };

  VT.locateText = function (code) {
    var c = WORDS[code] ? code : 2;
    return { text: WORDS[c], kind: KINDS[c] };
  };

  VT.myLocation = function (notice, go) {
    var geo = root.navigator && root.navigator.geolocation;
    function failed(code) { var w = VT.locateText(code); notice.say(w.text, w.kind); }
    if (!geo || !geo.getCurrentPosition) { failed(0); return; }
    notice.say('Finding your location\u2026', 'loading');
    try {
      geo.getCurrentPosition(function (pos) {
        notice.clear();
        go(pos.coords.latitude, pos.coords.longitude);
      }, function (err) { failed(err && err.code); }, { timeout: LOCATE_LIMIT_MS, maximumAge: 60000 });
    } catch (e) { failed(0); }
  };

  if (typeof module === 'object' && module.exports) module.exports = VT;
})(typeof window !== 'undefined' ? window : globalThis);
