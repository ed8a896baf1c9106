// The flat map's projection: the azimuthal equidistant, every point at its true
// distance and direction from the centre (lat0, lon0), the whole Earth a disc whose
// rim is the antipode. A view state {lat0, lon0, rot, k, tx, ty} and the view's size
// give a frame (derive); fwd and inv take places to CSS pixels of that view and back.
// Pure numbers, no DOM.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var PI = Math.PI;
  var D2R = PI / 180;
  var R2D = 180 / PI;
  var CUT = PI - 0.0001;          // antipode cut: farther than this is not drawable

  // Everything a frame needs from the view state and the view size.
  function derive(V, W, H) {
    var p0 = V.lat0 * D2R, r = V.rot * D2R;
    return {
      S: Math.min(W, H) / 2 * 0.96 / PI * V.k,
      cx: W / 2 + V.tx, cy: H / 2 + V.ty,
      sp0: Math.sin(p0), cp0: Math.cos(p0),
      sr: Math.sin(r), cr: Math.cos(r),
      lat0: V.lat0, lon0: V.lon0
    };
  }

  // [lon, lat] in degrees → screen point [x, y] in CSS pixels, or null near the antipode.
  function fwd(F, lon, lat) {
    var phi = lat * D2R, dl = (lon - F.lon0) * D2R;
    var sp = Math.sin(phi), cp = Math.cos(phi), cdl = Math.cos(dl);
    var cc = F.sp0 * sp + F.cp0 * cp * cdl;
    if (cc > 1) cc = 1; else if (cc < -1) cc = -1;
    var c = Math.acos(cc);
    // Also none for a non-finite position (c is then NaN).
    if (!(c <= CUT)) return null;
    var kk = c < 1e-9 ? 1 : c / Math.sin(c);
    var x = kk * cp * Math.sin(dl);
    var y = kk * (F.cp0 * sp - F.sp0 * cp * cdl);
    var xr = x * F.cr - y * F.sr;
    var yr = x * F.sr + y * F.cr;
    return [F.cx + xr * F.S, F.cy - yr * F.S];
  }

  // Fold a longitude into [−180, 180) as ((lon + 540) mod 360) − 180. The remainder of
  // floating-point division is slow, and lon + 540 lies in [0, 1080) for every centre the
  // page sets, so two subtractions give the same bits; anything else takes the remainder.
  function fold(lon) {
    var v = lon + 540;
    if (v >= 0 && v < 1080) return (v >= 720 ? v - 720 : v >= 360 ? v - 360 : v) - 180;
    return (v % 360) - 180;
  }

  // Screen point in CSS pixels → [lon, lat] in degrees, or null beyond the rim.
  // The flat map's table (fillLUT in flat-view.js) repeats these steps inline, operation for
  // operation, so both agree bit for bit.
  function inv(F, px, py) {
    var xr = (px - F.cx) / F.S, yr = -(py - F.cy) / F.S;
    var x = xr * F.cr + yr * F.sr;
    var y = -xr * F.sr + yr * F.cr;
    var rho = Math.sqrt(x * x + y * y);
    if (rho > PI) return null;
    if (rho < 1e-9) return [F.lon0, F.lat0];
    var sr = Math.sin(rho), cr = Math.cos(rho);
    var z = cr * F.sp0 + y * sr * F.cp0 / rho;
    if (z > 1) z = 1; else if (z < -1) z = -1;
    return [fold(F.lon0 + Math.atan2(x * sr, rho * F.cp0 * cr - y * F.sp0 * sr) * R2D), Math.asin(z) * R2D];
  }

  VT.azimuthalEquidistant = { derive: derive, fwd: fwd, inv: inv, fold: fold };

  if (typeof module === 'object' && module.exports) module.exports = VT.azimuthalEquidistant;
})(typeof window !== 'undefined' ? window : globalThis);
