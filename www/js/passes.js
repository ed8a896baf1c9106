// Passes of satellites over a place: when each rises over the horizon, stands highest and
// sets within the next hours, how high it climbs, from and to which directions, and
// whether it can be seen (lit by the Sun while the place's Sun is below -6 degrees).
// Pure; runs in the orbit worker (orbit-worker.js) and, without one, on the page.
// A satellite is stepped forward by the longest step after which it cannot yet have come
// over the horizon (its angular distance beyond the horizon circle divided by the fastest
// its ground point can move), so far-away stretches cost few propagations and no pass
// is stepped over; rise, highest point and set are then narrowed to a second.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var RE = 6378.137;            // km, the Earth's equatorial radius (the orbit library's)
  var DEG = Math.PI / 180;
  var TWILIGHT_DEG = -6;        // the Sun below this at the place: dark enough to see a satellite
  var OVERHEAD_DEG = 10;        // "overhead now": higher than this
  var NEAR_STEP_S = 10;         // step when close to the horizon circle
  var PASS_STEP_S = 20;         // step along a pass
  var FIND_S = 1;               // rise, set and highest point to within this
  var SIDEREAL_DEG_S = 360 / 86164.1;
  var COMPASS = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE', 'S', 'SSW', 'SW', 'WSW', 'W', 'WNW', 'NW', 'NNW'];
  var STD_MAG = 4;              // every satellite taken as this bright at 1,000 km, half lit

  // Whether a satellite can be seen: lit by the Sun while the observer's Sun stands below -6°.
  function canBeSeen(sunElevationDeg, sunlit) {
    return !!sunlit && sunElevationDeg < TWILIGHT_DEG;
  }

  // The 16-point compass name of an azimuth in degrees.
  function compass(azDeg) {
    var a = ((azDeg % 360) + 360) % 360;
    return COMPASS[Math.round(a / 22.5) % 16];
  }

  // The Sun's direction at t (ms) in Earth-fixed axes, from VT.sunPos's sub-solar point.
  function sunDirection(t) {
    var s = VT.sunPos(t), la = s.lat * DEG, lo = s.lng * DEG;
    return [Math.cos(la) * Math.cos(lo), Math.cos(la) * Math.sin(lo), Math.sin(la)];
  }

  // Whether an Earth-fixed point p (km) is in sunlight: outside the Earth's cylinder of shadow.
  function sunlit(p, sun) {
    var along = p[0] * sun[0] + p[1] * sun[1] + p[2] * sun[2];
    if (along >= 0) return true;
    var x = p[0] - along * sun[0], y = p[1] - along * sun[1], z = p[2] - along * sun[2];
    return x * x + y * y + z * z > RE * RE;
  }

  // The observer of a place {lat, lng (degrees), km (height, 0 when absent)}: the orbit
  // library's geodetic form, its Earth-fixed position and its local up.
  function observer(lib, place) {
    var gd = { latitude: place.lat * DEG, longitude: place.lng * DEG, height: place.km || 0 };
    var la = gd.latitude, lo = gd.longitude;
    return { gd: gd, ecf: lib.geodeticToEcf(gd), up: [Math.cos(la) * Math.cos(lo), Math.cos(la) * Math.sin(lo), Math.sin(la)] };
  }

  // The Sun's elevation in degrees at the observer at t.
  function sunElevation(obs, t) {
    var s = sunDirection(t);
    return Math.asin(obs.up[0] * s[0] + obs.up[1] * s[1] + obs.up[2] * s[2]) / DEG;
  }

  // Where a satellite stands for the observer at t: {el, az (degrees), km (range), ecf},
  // or null when the library cannot place it.
  function lookAt(lib, satrec, obs, t) {
    var when = new Date(t), pv;
    try { pv = lib.propagate(satrec, when); } catch (err) { return null; }
    var p = pv && pv.position;
    if (!p || typeof p !== 'object' || !isFinite(p.x)) return null;
    var ecf = lib.eciToEcf(p, lib.gstime(when));
    var look = lib.ecfToLookAngles(obs.gd, ecf);
    return { el: look.elevation / DEG, az: look.azimuth / DEG, km: look.rangeSat, ecf: [ecf.x, ecf.y, ecf.z] };
  }

  // Estimated magnitude of a satellite at range km with the Sun and the observer at phase
  // angle phi (radians) as seen from it: a diffusely lit sphere of STD_MAG.
  function magnitude(km, phi) {
    var f = ((Math.PI - phi) * Math.cos(phi) + Math.sin(phi)) / Math.PI;
    return STD_MAG + 5 * Math.log10(km / 1000) - 2.5 * Math.log10(Math.max(f, 1e-6));
  }

  // Phase angle at the satellite between the Sun and the observer.
  function phaseAngle(look, obs, sun) {
    var d = [obs.ecf.x - look.ecf[0], obs.ecf.y - look.ecf[1], obs.ecf.z - look.ecf[2]];
    var n = Math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return Math.acos(Math.max(-1, Math.min(1, (d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2]) / n)));
  }

  // The fastest a satellite's ground point can move (degrees a second, with the Earth's
  // turn) and the widest its horizon circle gets (degrees, at apogee), from its elements.
  function reach(satrec) {
    var n = satrec.no / 60, e = satrec.ecco || 0;               // radians a second
    var perigeeRate = n * (1 + e) * (1 + e) / Math.pow(1 - e * e, 1.5);
    var a = Math.pow(398600.4418 / (n * n), 1 / 3);             // km
    var apogee = a * (1 + e);
    return { rate: perigeeRate / DEG + SIDEREAL_DEG_S, circle: Math.acos(Math.min(1, RE / apogee)) / DEG };
  }

  // Angle at the Earth's centre between the observer's up and an Earth-fixed point, degrees.
  function apart(obs, p) {
    var n = Math.sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    var c = (obs.up[0] * p[0] + obs.up[1] * p[1] + obs.up[2] * p[2]) / n;
    return Math.acos(Math.max(-1, Math.min(1, c))) / DEG;
  }

  // The instant between lo (below the horizon when rising, else above) and hi where the
  // satellite crosses the horizon, to FIND_S.
  function crossing(lib, satrec, obs, lo, hi, rising) {
    while (hi - lo > FIND_S * 1000) {
      var mid = (lo + hi) / 2, l = lookAt(lib, satrec, obs, mid);
      var up = l && l.el >= 0;
      if (up === rising) hi = mid; else lo = mid;
    }
    return rising ? hi : lo;
  }

  // The highest point between a and b (the elevation rising then falling), to FIND_S.
  function highest(lib, satrec, obs, a, b) {
    var k = 0.381966;
    while (b - a > FIND_S * 1000) {
      var c = a + (b - a) * k, d = b - (b - a) * k;
      var lc = lookAt(lib, satrec, obs, c), ld = lookAt(lib, satrec, obs, d);
      if ((lc ? lc.el : -90) < (ld ? ld.el : -90)) a = c; else b = d;
    }
    return (a + b) / 2;
  }

  // One pass from its first sample above the horizon at t (previous sample below at prev):
  // the pass and the instant to go on from.
  function onePass(lib, satrec, obs, prev, t, end) {
    var rise = prev === null ? t : crossing(lib, satrec, obs, prev, t, true);
    var top = null, topT = t, seen = false, seenFrom = null, last = t, s = t, l;
    while (true) {
      l = lookAt(lib, satrec, obs, s);
      if (!l || l.el < 0) break;
      if (!top || l.el > top.el) { top = l; topT = s; }
      var sun = sunDirection(s);
      if (!seen && canBeSeen(sunElevation(obs, s), sunlit(l.ecf, sun))) { seen = true; seenFrom = s; }
      last = s;
      if (s >= end) break;
      s = Math.min(end, s + PASS_STEP_S * 1000);
    }
    var set = l && l.el >= 0 ? last : crossing(lib, satrec, obs, last, s, false);
    var peakT = highest(lib, satrec, obs, Math.max(rise, topT - PASS_STEP_S * 1000), Math.min(set, topT + PASS_STEP_S * 1000));
    var peak = lookAt(lib, satrec, obs, peakT) || top;
    if (peak.el < top.el) { peak = top; peakT = topT; }
    var r = lookAt(lib, satrec, obs, rise) || top, st = lookAt(lib, satrec, obs, set) || top;
    var sunAtPeak = sunDirection(peakT);
    var litPeak = sunlit(peak.ecf, sunAtPeak);
    return {
      pass: {
        rise: rise, peak: peakT, set: set,
        el: peak.el, riseAz: r.az, peakAz: peak.az, setAz: st.az,
        seen: seen, seenFrom: seenFrom,
        mag: litPeak ? magnitude(peak.km, phaseAngle(peak, obs, sunAtPeak)) : null
      },
      next: s + PASS_STEP_S * 1000
    };
  }

  // The passes over place ({lat, lng, km}) between from and from + hours of the orbit
  // records of satrecs (null ones skipped; only those from index first up to end when
  // given): [{i (index in satrecs), rise, peak, set (ms),
  // el (highest elevation, degrees), riseAz, peakAz, setAz (degrees), seen, seenFrom,
  // mag (estimated magnitude at the highest point, null in shadow)}], in time order per satellite.
  function passes(lib, satrecs, place, from, hours, first, last) {
    var obs = observer(lib, place), end = from + hours * 3600000, out = [];
    var stop = last === undefined ? satrecs.length : Math.min(last, satrecs.length);
    for (var i = first || 0; i < stop; i++) {
      var satrec = satrecs[i];
      if (!satrec || !(satrec.no > 0)) continue;
      var lim = reach(satrec), t = from, prev = null;
      while (t <= end) {
        var l = lookAt(lib, satrec, obs, t);
        if (!l) break;
        if (l.el >= 0) {
          var got = onePass(lib, satrec, obs, prev, t, end);
          got.pass.i = i;
          out.push(got.pass);
          prev = null;
          if (got.next > end) break;
          t = got.next;
          prev = t - PASS_STEP_S * 1000;
          continue;
        }
        // Too far beyond the horizon circle to come over it sooner than this.
        var gap = apart(obs, l.ecf) - lim.circle;
        var step = Math.max(NEAR_STEP_S, gap / lim.rate);
        prev = t;
        if (t === end) break;
        t = Math.min(end, t + step * 1000);
      }
    }
    return out;
  }

  // The satellites of satrecs higher than OVERHEAD_DEG over place at t: [{i, el, az}],
  // highest first. geo, when given, holds where each stands at t (VT.satPlaces): only
  // those whose ground point lies within their horizon circle are looked at again.
  function overhead(lib, satrecs, place, t, geo) {
    var obs = observer(lib, place), out = [];
    var sl = Math.sin(place.lat * DEG), cl = Math.cos(place.lat * DEG);
    for (var i = 0; i < satrecs.length; i++) {
      if (!satrecs[i]) continue;
      if (geo) {
        var g = i * 4;
        if (!(geo[g] === geo[g])) continue;
        var c = sl * Math.sin(geo[g] * DEG) + cl * Math.cos(geo[g] * DEG) * Math.cos((geo[g + 1] - place.lng) * DEG);
        if (c < RE / (RE + Math.max(0, geo[g + 2]))) continue;
      }
      var l = lookAt(lib, satrecs[i], obs, t);
      if (l && l.el > OVERHEAD_DEG) out.push({ i: i, el: l.el, az: l.az });
    }
    return out.sort(function (a, b) { return b.el - a.el; });
  }

  // The passes to list first: the stations' (satellites with index below lead) first, then
  // the ones that can be seen, brighter before fainter, then by rise; at most limit of them.
  function ranked(found, lead, limit) {
    var sorted = found.slice().sort(function (a, b) {
      return ((b.i < lead) - (a.i < lead)) || ((b.seen ? 1 : 0) - (a.seen ? 1 : 0)) ||
        ((a.mag === null ? Infinity : a.mag) - (b.mag === null ? Infinity : b.mag)) || (a.rise - b.rise);
    });
    return sorted.slice(0, limit);
  }

  VT.passes = passes;
  VT.passRanked = ranked;
  VT.passOverhead = overhead;
  var api = { passes: passes, ranked: ranked, overhead: overhead, canBeSeen: canBeSeen, compass: compass, sunlit: sunlit,
    sunDirection: sunDirection, sunElevation: sunElevation, observer: observer, lookAt: lookAt, magnitude: magnitude,
    TWILIGHT_DEG: TWILIGHT_DEG, OVERHEAD_DEG: OVERHEAD_DEG };
  VT.passMath = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
