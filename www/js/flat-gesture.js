// Gesture frames of the flat map. Pan, wheel, pinch and double-click zoom change only the
// screen transform of the projected plane (zoom k and offset tx, ty); while a gesture
// runs, the last composed picture is drawn through that transform instead of building a
// new table and blending again, and the passes follow once the gesture rests.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var REST_MS = 100;   // a gesture rests after this long without movement

  // What a composed picture was made for: the view, the view size and the pixel ratio.
  function snapshot(V, W, H, dpr) {
    return { lat0: V.lat0, lon0: V.lon0, rot: V.rot, k: V.k, tx: V.tx, ty: V.ty, W: W, H: H, dpr: dpr };
  }

  // Screen transform (CSS pixels) that takes the picture composed for `shown` to the view V:
  // screen point q ↦ f·q + (ex, ey). None when the centre, the turn, the size or the pixel
  // ratio differ, since the picture then no longer matches the plane.
  function transform(shown, V, W, H, dpr) {
    if (!shown || shown.lat0 !== V.lat0 || shown.lon0 !== V.lon0 || shown.rot !== V.rot ||
      shown.W !== W || shown.H !== H || shown.dpr !== dpr) return null;
    // The projection centre sits at (W/2 + tx, H/2 + ty) and the plane scales with k.
    var f = V.k / shown.k;
    return { f: f, ex: W / 2 + V.tx - f * (W / 2 + shown.tx), ey: H / 2 + V.ty - f * (H / 2 + shown.ty) };
  }

  var IDENTITY = { f: 1, ex: 0, ey: 0 };

  // The rest timer of a gesture: every move restarts it; `rest` runs once it runs out.
  function restTimer(rest, ms) {
    var timer = null;
    return {
      move: function () {
        clearTimeout(timer);
        timer = setTimeout(function () { timer = null; rest(); }, ms === undefined ? REST_MS : ms);
      },
      running: function () { return timer !== null; },
      stop: function () { clearTimeout(timer); timer = null; }
    };
  }

  var api = VT.flatGesture = { REST_MS: REST_MS, IDENTITY: IDENTITY, snapshot: snapshot, transform: transform,
    restTimer: restTimer };
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
