// The time bar under a map: Live, play, steps of a day and of 10 minutes back
// and forward, and a slider over the last 24 hours. It moves the layer engine's
// clock (engine.travel); play steps through the last two hours twice a second
// over the instants whose pictures are loaded, loading the newest first (a
// source that limits requests, like the world radar, takes minutes for all of
// them), says how many are ready, and loops; when the two hours move on by a
// step during play, the new newest instant is loaded first and play goes on.
// Pausing keeps the instant. The slider takes the keys of the bar (arrows a
// step, Page Up/Down a day, Home/End the oldest step and Live; Space plays and
// pauses), names its instant as the status lines do, and play and pause are
// said once in a polite live region, not at every step.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // bar: the #tbar element holding the controls (data-tb buttons, #tb-range,
  // #tb-at); engine: the page's layer engine; at: the instant to start at (or null).
  VT.timeBar = function (bar, engine, at) {
    var C = VT.clock;
    var range = bar.querySelector('#tb-range');
    var label = bar.querySelector('#tb-at');
    var playBtn = bar.querySelector('[data-tb="play"]');
    var said = bar.querySelector('#tb-said');
    var paused = [];    // told when play stops
    var playTimer = null;
    var ready = {};     // instant -> true once its pictures are loaded (or failed)
    var loading = null; // the preload chain of the current play
    var chained = Promise.resolve(); // the newest chain, so that a new one waits for its load in flight
    var spanEnd = null; // the newest instant of the two hours play loads
    var word = '';      // what play loads, in the words of the status lines ("radar")

    function now() { return Date.now(); }

    function render() {
      var t = engine.at, live = !C.isInstant(t), n = now();
      range.max = String(C.SLOTS);
      range.value = String(C.toSlot(t, n));
      range.setAttribute('aria-valuetext', live ? 'Live' : C.when(t, n));
      // The age goes in a part of its own, which narrow screens leave out.
      label.textContent = live ? 'Live' : C.when(t, n);
      if (!live) {
        var age = label.ownerDocument.createElement('span');
        age.className = 'tb-ago';
        age.textContent = ' · ' + C.ago(n - t);
        label.appendChild(age);
      }
      var count = readyText(n);
      if (count) {
        var part = label.ownerDocument.createElement('span');
        part.className = 'tb-ready';
        part.textContent = ' · ' + count;
        label.appendChild(part);
      }
      showRecorded(n);
      bar.classList.toggle('past', !live);
      bar.querySelector('[data-tb="live"]').classList.toggle('pri', live);
      bar.querySelector('[data-tb="back"]').disabled = C.back(t, n, 'step') === t;
      bar.querySelector('[data-tb="dback"]').disabled = C.back(t, n, 'day') === t;
      bar.querySelector('[data-tb="fwd"]').disabled = live;
      bar.querySelector('[data-tb="dfwd"]').disabled = live;
      // The icon names nothing itself: the button's label says what it does.
      playBtn.innerHTML = VT.icon(playTimer ? 'pause' : 'play');
      playBtn.setAttribute('aria-label', playTimer ? 'Pause' : 'Play the last two hours');
      playBtn.title = playBtn.getAttribute('aria-label');
      playBtn.classList.toggle('pri', !!playTimer);
    }

    // The part of the slider that the host's recordings cover, from the
    // earliest the recorded layers shown have (engine.recordedSince) to now,
    // shaded on the track and named in its title.
    function showRecorded(n) {
      var since = engine.recordedSince ? engine.recordedSince() : null;
      var share = C.recordedShare(since, n);
      range.classList.toggle('recorded', share > 0);
      range.style.setProperty('--recorded-from', ((1 - share) * 100).toFixed(1) + '%');
      range.title = share > 0 ? 'Recordings since ' + C.when(since, n) : '';
    }

    // Said once to a screen reader, politely (the label itself changes at every step).
    function say(text) { if (said) said.textContent = text; }

    // Move every layer to the instant t (null: live).
    function set(t) {
      t = C.isInstant(t) && C.allowed(t, now()) ? t : null;
      if (t === engine.at) { render(); return; }
      engine.travel(t);
      render();
    }

    // While play still loads: how many of the two hours' instants are ready
    // ("radar 6 of 13 frames"), or '' once all are or when nothing loads.
    function readyText(n) {
      if (!playTimer || !word) return '';
      var span = C.playSpan(n), k = span.filter(function (t) { return ready[t]; }).length;
      return k < span.length ? word + ' ' + k + ' of ' + span.length + ' frames' : '';
    }

    // The pictures of every layer on that follows the clock (engine.preload), for
    // each instant of the two hours in turn, the newest first. Instants already
    // loaded stay loaded (the frame store keeps them); those the two hours have
    // left are forgotten.
    function preload(span) {
      spanEnd = span[span.length - 1];
      Object.keys(ready).forEach(function (t) { if (span.indexOf(Number(t)) < 0) delete ready[t]; });
      var words = engine.clocked().map(function (id) { return C.follows(VT.byId[id]); });
      word = words.indexOf('radar') >= 0 ? 'radar' : words[0] || '';
      var chain = chained;
      span.slice().reverse().forEach(function (t) {
        chain = chain.then(function () {
          if (loading !== chain || ready[t]) return;
          var done = function () {
            ready[t] = true;
            if (loading === chain) render();
          };
          return engine.preload(t).then(done, done);
        });
      });
      loading = chained = chain;
    }

    // One step of play: on to the next instant whose pictures are loaded, in the
    // order of the two hours; one still loading is passed over, never shown. Past
    // a 10-minute mark the two hours move on, and their new instants are loaded.
    function tick() {
      var n = now(), t = engine.at, span = C.playSpan(n);
      if (span[span.length - 1] !== spanEnd) preload(span);
      for (var i = 0; i < span.length; i++) {
        t = C.playNext(t, n);
        if (ready[t]) { if (t !== engine.at) set(t); return; }
      }
    }

    function play() {
      if (playTimer) return;
      playTimer = setInterval(tick, C.PLAY_EVERY_MS);
      preload(C.playSpan(now()));
      render();
      say('Playing the last two hours');
    }

    function pause() {
      if (!playTimer) return;
      clearInterval(playTimer);
      playTimer = null;
      loading = null;
      render();
      say('Paused' + (C.isInstant(engine.at) ? ' at ' + C.when(engine.at, now()) : ''));
      paused.forEach(function (fn) { fn(engine.at); });
    }

    bar.addEventListener('click', function (ev) {
      var b = ev.target.closest && ev.target.closest('[data-tb]');
      if (!b || b.disabled) return;
      var what = b.getAttribute('data-tb'), n = now();
      if (what === 'play') { if (playTimer) pause(); else play(); return; }
      pause();
      if (what === 'live') set(null);
      else if (what === 'back') set(C.back(engine.at, n, 'step'));
      else if (what === 'dback') set(C.back(engine.at, n, 'day'));
      else if (what === 'fwd') set(C.forward(engine.at, n, 'step'));
      else if (what === 'dfwd') set(C.forward(engine.at, n, 'day'));
    });

    range.addEventListener('input', function () {
      pause();
      set(C.fromSlot(range.value, now()));
    });

    // The slider's keys, by the instant they go to: a step or a day either way
    // (days reach past the slider's 24 hours), its oldest step, and Live.
    var KEYS = {
      ArrowLeft: function (t, n) { return C.back(t, n, 'step'); },
      ArrowDown: function (t, n) { return C.back(t, n, 'step'); },
      ArrowRight: function (t, n) { return C.forward(t, n, 'step'); },
      ArrowUp: function (t, n) { return C.forward(t, n, 'step'); },
      PageDown: function (t, n) { return C.back(t, n, 'day'); },
      PageUp: function (t, n) { return C.forward(t, n, 'day'); },
      Home: function (t, n) { return C.fromSlot(0, n); },
      End: function () { return null; }
    };
    range.addEventListener('keydown', function (ev) {
      var to = KEYS[ev.key];
      if (!to || ev.altKey || ev.ctrlKey || ev.metaKey) return;
      ev.preventDefault();
      pause();
      set(to(engine.at, now()));
    });

    // Space plays and pauses while the bar has focus; on a button it stays that
    // button's own press.
    bar.addEventListener('keydown', function (ev) {
      if (ev.key !== ' ' || ev.altKey || ev.ctrlKey || ev.metaKey) return;
      if (ev.target.closest && ev.target.closest('button')) return;
      ev.preventDefault();
      if (playTimer) pause(); else play();
    });

    // The age in the label grows while the clock stands still.
    setInterval(function () { if (C.isInstant(engine.at)) render(); }, 60000);

    if (C.isInstant(at) && C.allowed(at, now())) engine.at = at;
    if (engine.on) engine.on('recorded', render);
    render();

    return {
      at: function () { return engine.at; },
      set: set,
      play: play,
      pause: pause,
      playing: function () { return !!playTimer; },
      ready: function (t) { return !!ready[t]; },
      onPause: function (fn) { paused.push(fn); }
    };
  };
})(typeof window !== 'undefined' ? window : globalThis);
