// The clock of the map pages: one instant for every layer. Live (null) shows
// each layer's own now; an instant in the past makes the layers that have a
// past show it: radar frames, GIBS pictures at their time step, quakes of the
// window before it, satellites and the sun at it, and the layers without a
// past of their own the host's recording at or before it. Pure functions, no DOM.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var MIN = 60000;
  var STEP_MS = 10 * MIN;            // a step of the time bar
  var DAY_MS = 24 * 60 * MIN;
  var RECENT_MS = DAY_MS;            // steps of 10 minutes reach this far back
  var BACK_MS = 30 * DAY_MS;         // whole days reach this far back
  var PLAY_MS = 2 * 60 * MIN;        // play loops over the last two hours unless told otherwise
  var PLAY_EVERY_MS = 500;           // two steps a second at 1x
  var SPANS_H = [2, 6, 24];          // the spans play may loop over, in hours
  var SPEEDS = [0.5, 1, 2, 4];       // play speeds, times two steps a second
  var SLOTS = 144;                   // slider positions: 143 steps back, then live
  var NEXRAD_STEP_S = 300;           // the US radar composites come every 5 minutes

  // A failure that is no fault: the words say what to do (its status line is a hint).
  function hint(text) {
    var err = new Error(text);
    err.kind = 'hint';
    return err;
  }

  function isInstant(t) { return typeof t === 'number' && isFinite(t); }

  function floorTo(t, step) { return Math.floor(t / step) * step; }


  // UTC calendar date, YYYY-MM-DD.
  function utcDate(t) { return new Date(t).toISOString().slice(0, 10); }

  // UTC instant to the minute: 2026-12-21T14:20Z (the address form).
  function utcMinute(t) { return new Date(t).toISOString().slice(0, 16) + 'Z'; }

  // UTC instant to the second, as WMS servers take TIME: 2026-12-21T14:20:00Z.
  function utcSecond(t) { return new Date(t).toISOString().slice(0, 19) + 'Z'; }

  /* ==== Instants the clock may stand at ==== */

  // The newest step at or before now.
  function latest(now) { return floorTo(now, STEP_MS); }

  // A step within the last 30 days (outside input is checked with this).
  function allowed(t, now) {
    return isInstant(t) && t % STEP_MS === 0 && t <= now && t >= now - BACK_MS;
  }

  // One step of 10 minutes back ('step') or one day back ('day') from t (null: live).
  // Steps of 10 minutes stay within the last 24 hours, days within 30 days; a step
  // that would leave them keeps t.
  function back(t, now, unit) {
    var from = isInstant(t) ? t : latest(now) + (unit === 'day' ? 0 : STEP_MS);
    var to = from - (unit === 'day' ? DAY_MS : STEP_MS);
    var reach = unit === 'day' ? BACK_MS : RECENT_MS;
    return to >= now - reach ? to : isInstant(t) ? t : null;
  }

  // Forward by a step or a day; past the newest step the clock is live again.
  function forward(t, now, unit) {
    if (!isInstant(t)) return null;
    var to = t + (unit === 'day' ? DAY_MS : STEP_MS);
    return to > latest(now) ? null : to;
  }

  // Slider position of an instant (SLOTS is live; 0 is 143 steps back or earlier).
  function toSlot(t, now) {
    if (!isInstant(t)) return SLOTS;
    return Math.max(0, SLOTS - 1 - Math.round((latest(now) - t) / STEP_MS));
  }

  function fromSlot(v, now) {
    v = Math.round(Number(v));
    if (!(v < SLOTS)) return null;
    return latest(now) - (SLOTS - 1 - Math.max(0, v)) * STEP_MS;
  }

  // The instants play steps through, oldest first: the last two hours, or the
  // last spanMs (one instant a step and the newest; 24 hours are the slider's
  // 144 steps).
  function playSpan(now, spanMs) {
    var end = latest(now), out = [];
    var n = Math.min(SLOTS, Math.round((spanMs || PLAY_MS) / STEP_MS) + 1);
    for (var t = end - (n - 1) * STEP_MS; t <= end; t += STEP_MS) out.push(t);
    return out;
  }

  // The next instant of play: one step on, back to the start after the newest,
  // and from live or from outside the span, the start.
  function playNext(t, now, spanMs) {
    var span = playSpan(now, spanMs), first = span[0], last = span[span.length - 1];
    if (!isInstant(t) || t < first || t >= last) return first;
    return floorTo(t, STEP_MS) + STEP_MS;
  }

  /* ==== What each source shows at an instant ==== */

  // The nearest past frame of a RainViewer index: the newest whose time is at
  // or before the instant, and no more than FRAME_GAP_MS before it (frames come
  // every 10 minutes; an older one would show another hour as this one). None
  // is said with the instant as the status lines write it at now.
  var FRAME_GAP_MS = 30 * MIN;
  function radarFrame(index, at, now) {
    var past = index && index.radar && index.radar.past;
    var best = null;
    (Array.isArray(past) ? past : []).forEach(function (f) {
      if (f && isInstant(f.time) && f.time * 1000 <= at && (!best || f.time > best.time)) best = f;
    });
    if (best && best.time * 1000 < at - FRAME_GAP_MS) best = null;
    if (!best) throw hint('no radar frame at ' + when(at, isInstant(now) ? now : at) + ' (the radar keeps 2 hours)');
    return best;
  }

  // The US radar composite at or before the instant, in Unix seconds on a 5-minute step.
  function nexradTime(at) { return floorTo(Math.floor(at / 1000), NEXRAD_STEP_S); }

  // GIBS TIME of a layer at an instant, and the instant its picture shows: daily
  // layers the day before the instant (as live shows yesterday), stepped layers
  // (step: the catalogue row's time step in ms) the step at or before it,
  // timeless layers (no step) nothing.
  function gibsTime(step, daily, at) {
    if (daily) {
      var day = utcDate(at - DAY_MS);
      return { time: day, at: Date.parse(day + 'T00:00:00Z'), day: true };
    }
    if (!step) return { time: '', at: null, day: false };
    var t = floorTo(at, step);
    return { time: utcSecond(t), at: t, day: false };
  }

  // How far back a USGS summary feed reaches, from its name.
  function feedSpan(feed) {
    var m = /_(hour|day|week|month)$/.exec(String(feed));
    return m ? { hour: 60 * MIN, day: DAY_MS, week: 7 * DAY_MS, month: 30 * DAY_MS }[m[1]] : DAY_MS;
  }

  // The next wider USGS summary feed of the same magnitudes (those the host takes).
  var WIDER_FEED = { all_hour: 'all_day', all_day: 'all_week', '2.5_day': '2.5_week', '2.5_week': '2.5_month',
    '4.5_day': '4.5_week', '4.5_week': '4.5_month', significant_week: 'significant_month' };

  // The feed to read for a layer's feed at a past instant: the feed itself while
  // the span before the instant lies within what it holds at now, else the
  // narrowest wider one that holds it (the 24-hour feed has nothing older than
  // a day). An instant beyond the widest feed's reach is a hint.
  function quakeFeed(feed, at, now) {
    var from = at - feedSpan(feed), f = feed;
    while (from < now - feedSpan(f) && WIDER_FEED[f]) f = WIDER_FEED[f];
    if (at <= now - feedSpan(f)) throw hint('quakes go back ' + Math.round(feedSpan(f) / DAY_MS) + ' days');
    return f;
  }

  // The quakes of a feed answer that happened in the feed's span before the instant.
  function quakeWindow(answer, feed, at) {
    var span = feedSpan(feed);
    var list = answer && Array.isArray(answer.features) ? answer.features : null;
    if (!list) return answer; // the reader reports what is wrong with it
    return {
      features: list.filter(function (f) {
        var t = f && f.properties ? Number(f.properties.time) : NaN;
        return t <= at && t > at - span;
      })
    };
  }

  /* ==== How far back play may go ==== */

  // The span play may loop over with the given catalogue rows on: the chosen one,
  // or less when a row keeps a shorter past (its `keeps`, ms). Gives the span
  // and, when cut short, the row that cuts it.
  function playReach(rows, spanMs) {
    var by = null;
    (rows || []).forEach(function (row) {
      if (row && row.keeps > 0 && row.keeps < spanMs && (!by || row.keeps < by.keeps)) by = row;
    });
    return { ms: by ? by.keeps : spanMs, by: by };
  }

  // Why a row cuts the span short, in its source's words: "RainViewer keeps 2 hours of radar".
  function keepsText(row) {
    var h = Math.round(row.keeps / (60 * MIN));
    return row.keepsBy + ' keeps ' + h + (h === 1 ? ' hour' : ' hours') + ' of ' + (follows(row) || 'its past');
  }

  /* ==== Words for an instant ==== */

  // Time of day on the browser's clock, with the date when it is a day or more back.
  // Times and ages in the status lines' one form ("15:50", "20 Dec 15:50";
  // "1 h 30 min ago"), from the shared page script.
  function shared() { if (!VT.clockText) require('./core.js'); return VT; }
  function when(t, now) { return shared().clockText(t, now); }
  function ago(ms) { return shared().ago(Math.max(0, ms) / 1000); }


  // The word a layer's status names it by at a past instant (the catalogue
  // row's `follows`; satellite layers follow the clock too), or null for a
  // layer shown as now.
  function follows(layer) {
    if (!layer) return null;
    return layer.follows || (layer.sats ? 'satellites' : layer.recorded ? 'recordings' : null);
  }

  // A layer's status line at the instant at (null: live, the text unchanged).
  // Pictures name the instant they show, points the instant they are for, and
  // layers without a past say so.
  function status(layer, result, text, at, now) {
    if (!isInstant(at)) return text;
    // A layer without a past of its own shows the host's recording ("12 shown ·
    // recorded 14:20"), or now where it could not be asked for one.
    if (layer && layer.recorded) {
      return result && isInstant(result.recorded) && !result.nowOnly ? text + ' · recorded ' + when(result.recorded, now)
        : 'now only · ' + text;
    }
    var word = follows(layer);
    // A composite of a whole year is the same at any instant.
    if (!word) return layer.composite ? text : 'now only · ' + text;
    if (layer.kind !== 'raster') return text + ' · ' + when(at, now) + ' · ' + ago(now - at);
    var shown = result && isInstant(result.at) ? result.at : at;
    // A source that limits requests says so after the instant.
    var limit = result && result.limit ? ' · ' + shared().limitNote(result.limit, now) : '';
    if (result && result.day) return word + ' of ' + shared().dayText(shown, now) + ' · ' + ago(now - at) + limit;
    return word + ' ' + when(shown, now) + ' · ' + ago(now - shown) + limit;
  }

  // A layer without a recording at the instant: "no recording at 14:20
  // (recorded since 13:05)", or without the part in brackets when the host has
  // none of it at all.
  function noRecording(at, since, now) {
    return 'no recording at ' + when(at, now) + (isInstant(since) ? ' (recorded since ' + when(since, now) + ')' : '');
  }

  // The share of the time bar's 24 hours that recordings cover, from since (an
  // instant) to now: 0 with none, 1 when they reach past its start.
  function recordedShare(since, now) {
    if (!isInstant(since) || since > now) return 0;
    return Math.min(1, (now - since) / RECENT_MS);
  }

  // The instant written in an address (2026-12-21T14:20Z), or null when it is not
  // exactly that form, not a step, or outside the last 30 days.
  function readInstant(text, now) {
    var m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})Z$/.exec(String(text || ''));
    if (!m) return null;
    var t = Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5]);
    if (utcMinute(t) !== m[0]) return null; // 2026-02-30 and 25:00 do not exist
    return allowed(t, now) ? t : null;
  }

  VT.clock = {
    STEP_MS: STEP_MS, DAY_MS: DAY_MS, RECENT_MS: RECENT_MS, BACK_MS: BACK_MS, PLAY_MS: PLAY_MS,
    PLAY_EVERY_MS: PLAY_EVERY_MS, SLOTS: SLOTS, SPANS_H: SPANS_H, SPEEDS: SPEEDS,
    isInstant: isInstant, latest: latest, allowed: allowed, back: back, forward: forward,
    toSlot: toSlot, fromSlot: fromSlot, playSpan: playSpan, playNext: playNext,
    radarFrame: radarFrame, nexradTime: nexradTime, gibsTime: gibsTime, feedSpan: feedSpan,
    quakeFeed: quakeFeed, quakeWindow: quakeWindow, playReach: playReach, keepsText: keepsText,
    when: when, ago: ago, follows: follows, status: status,
    utcMinute: utcMinute, utcSecond: utcSecond, readInstant: readInstant, noRecording: noRecording,
    recordedShare: recordedShare
  };

  if (typeof module === 'object' && module.exports) module.exports = VT.clock;
})(typeof window !== 'undefined' ? window : globalThis);
