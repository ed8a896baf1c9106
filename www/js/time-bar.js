// The time bar under a map: Live, play, steps of a day and of 10 minutes back
// and forward, a slider over the last 24 hours, and play's options. It moves
// the layer engine's clock (engine.travel); play steps through the last two
// hours (or 6 or 24, where the layers on keep that past) at two steps a second
// times its speed (0.5x to 4x), over the instants whose pictures are loaded,
// loading the newest first (a source that limits requests, like the world
// radar, takes minutes for all of them), says how many are ready, and loops;
// when the span moves on by a step during play, the new newest instant is
// loaded first and play goes on. Pausing keeps the instant. The slider takes
// the keys of the bar (arrows a step, Page Up/Down a day, Home/End the oldest
// step and Live; Space plays and pauses), names its instant as the status
// lines do, and play and pause are said once in a polite live region, not at
// every step. The options (speed, span, the radar's cross-fade) open under
// their button; speed and span go into the shared address, the cross-fade is
// kept in the browser.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var HOUR_MS = 3600000;
  var FADE_KEY = 'vt.fade';

  function stored(key) {
    try { return root.localStorage.getItem(key); } catch (e) { return null; }
  }
  function store(key, value) {
    try { root.localStorage.setItem(key, value); } catch (e) { /* kept for this page only */ }
  }

  // Play's span in words: "the last two hours", "the last 6 hours".
  function spanWords(ms) {
    var h = Math.round(ms / HOUR_MS);
    return 'the last ' + (h === 2 ? 'two hours' : h + ' hours');
  }

  // bar: the #tbar element holding the controls (data-tb buttons, #tb-range,
  // #tb-at, the options in #tb-opts); engine: the page's layer engine; at: the
  // instant to start at (or null); given: {speed, span} from a shared address
  // (either null for the default).
  VT.timeBar = function (bar, engine, at, given) {
    var C = VT.clock;
    var doc = bar.ownerDocument;
    var range = bar.querySelector('#tb-range');
    var label = bar.querySelector('#tb-at');
    var playBtn = bar.querySelector('[data-tb="play"]');
    var said = bar.querySelector('#tb-said');
    var optsBtn = bar.querySelector('[data-tb="opts"]');
    var opts = bar.querySelector('#tb-opts');
    var speedSel = bar.querySelector('#tb-speed');
    var spanSel = bar.querySelector('#tb-span');
    var keepsNote = bar.querySelector('#tb-keeps');
    var fadeBox = bar.querySelector('#tb-fade');
    var paused = [];    // told when play stops
    var chosen = [];    // told when speed or span is chosen
    var playTimer = null;
    var ready = {};     // instant -> true once its pictures are loaded (or failed)
    var loading = null; // the preload chain of the current play
    var chained = Promise.resolve(); // the newest chain, so that a new one waits for its load in flight
    var spanEnd = null; // the newest instant of the span play loads
    var spanLen = 0;    // and how many instants it has
    var word = '';      // what play loads, in the words of the status lines ("radar")
    given = given || {};
    var speed = C.SPEEDS.indexOf(given.speed) >= 0 ? given.speed : 1;
    var spanH = C.SPANS_H.indexOf(given.span) >= 0 ? given.span : C.PLAY_MS / HOUR_MS;
    var fade = stored(FADE_KEY) === '1';

    function now() { return Date.now(); }

    // The span play loops over with the layers on: the chosen one, or less
    // where a layer keeps a shorter past ({ms, by}).
    function rows() { return engine.clocked().map(function (id) { return VT.byId[id]; }); }
    function reach() { return C.playReach(rows(), spanH * HOUR_MS); }

    function span(n) { return C.playSpan(n, reach().ms); }

    function stepMs() { return C.PLAY_EVERY_MS / speed; }

    function render() {
      var t = engine.at, live = !C.isInstant(t), n = now();
      range.max = String(C.SLOTS);
      range.value = String(C.toSlot(t, n));
      range.setAttribute('aria-valuetext', live ? 'Live' : C.when(t, n));
      // The age goes in a part of its own, which narrow screens leave out.
      label.textContent = live ? 'Live' : C.when(t, n);
      if (!live) {
        var age = doc.createElement('span');
        age.className = 'tb-ago';
        age.textContent = ' · ' + C.ago(n - t);
        label.appendChild(age);
      }
      var count = readyText(n);
      if (count) {
        var part = doc.createElement('span');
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
      var r = reach(), words = spanWords(r.ms);
      // The icon names nothing itself: the button's label says what it does.
      playBtn.innerHTML = VT.icon(playTimer ? 'pause' : 'play');
      playBtn.setAttribute('aria-label', playTimer ? 'Pause' : 'Play ' + words);
      playBtn.title = playBtn.getAttribute('aria-label');
      playBtn.classList.toggle('pri', !!playTimer);
      renderOptions(r);
    }

    // The options and their button: the speed and the span play loops over;
    // spans longer than a layer on keeps are not offered, and the note says why.
    function renderOptions(r) {
      if (!optsBtn) return;
      // A layer on that keeps less than the longest span: the longer spans are not
      // offered, the note says why and what play does when one was asked for.
      var most = C.playReach(rows(), C.SPANS_H[C.SPANS_H.length - 1] * HOUR_MS).by;
      var text = speed + 'x · ' + Math.round(r.ms / HOUR_MS) + ' h';
      optsBtn.textContent = text;
      optsBtn.setAttribute('aria-label', 'Play options: ' + text);
      if (speedSel) speedSel.value = String(speed);
      if (spanSel) {
        spanSel.value = String(spanH);
        Array.prototype.forEach.call(spanSel.options, function (o) {
          o.disabled = !!most && Number(o.value) * HOUR_MS > most.keeps;
        });
      }
      if (keepsNote) {
        keepsNote.textContent = most ? C.keepsText(most) + (r.by ? '; play loops over ' + Math.round(r.ms / HOUR_MS) + ' h' : '') : '';
        keepsNote.hidden = !most;
      }
      if (fadeBox) fadeBox.checked = fade;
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

    // While play still loads: how many of the span's instants are ready
    // ("radar 6 of 13 frames"), or '' once all are or when nothing loads.
    function readyText(n) {
      if (!playTimer || !word) return '';
      var s = span(n), k = s.filter(function (t) { return ready[t]; }).length;
      return k < s.length ? word + ' ' + k + ' of ' + s.length + ' frames' : '';
    }

    // The pictures of every layer on that follows the clock (engine.preload), for
    // each instant of the span in turn, the newest first. Instants already loaded
    // stay loaded (the frame store keeps them, as many as the span has); those the
    // span has left are forgotten.
    function preload(s) {
      spanEnd = s[s.length - 1];
      spanLen = s.length;
      if (VT.frames && VT.frames.keep) VT.frames.keep(s.length + 3);
      Object.keys(ready).forEach(function (t) { if (s.indexOf(Number(t)) < 0) delete ready[t]; });
      var words = engine.clocked().map(function (id) { return C.follows(VT.byId[id]); });
      word = words.indexOf('radar') >= 0 ? 'radar' : words[0] || '';
      var chain = chained;
      s.slice().reverse().forEach(function (t) {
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
    // order of the span; one still loading is passed over, never shown. Past a
    // 10-minute mark the span moves on, and its new instants are loaded.
    function tick() {
      var n = now(), t = engine.at, ms = reach().ms, s = C.playSpan(n, ms);
      if (s[s.length - 1] !== spanEnd || s.length !== spanLen) preload(s);
      for (var i = 0; i < s.length; i++) {
        t = C.playNext(t, n, ms);
        if (ready[t]) { if (t !== engine.at) set(t); return; }
      }
    }

    function play() {
      if (playTimer) return;
      playTimer = setInterval(tick, stepMs());
      preload(span(now()));
      render();
      say('Playing ' + spanWords(reach().ms));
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

    // A new speed takes effect at once; a new span is loaded from its newest instant.
    function choose(what, value) {
      if (what === 'speed' && C.SPEEDS.indexOf(value) >= 0) speed = value;
      else if (what === 'span' && C.SPANS_H.indexOf(value) >= 0) spanH = value;
      else return;
      if (playTimer) {
        clearInterval(playTimer);
        playTimer = setInterval(tick, stepMs());
        if (what === 'span') preload(span(now()));
      }
      render();
      chosen.forEach(function (fn) { fn(); });
    }

    function setFade(on) {
      fade = !!on;
      store(FADE_KEY, fade ? '1' : '0');
      render();
    }

    bar.addEventListener('click', function (ev) {
      var b = ev.target.closest && ev.target.closest('[data-tb]');
      if (!b || b.disabled) return;
      var what = b.getAttribute('data-tb'), n = now();
      if (what === 'opts') { toggleOptions(); return; }
      if (what === 'play') { if (playTimer) pause(); else play(); return; }
      pause();
      if (what === 'live') set(null);
      else if (what === 'back') set(C.back(engine.at, n, 'step'));
      else if (what === 'dback') set(C.back(engine.at, n, 'day'));
      else if (what === 'fwd') set(C.forward(engine.at, n, 'step'));
      else if (what === 'dfwd') set(C.forward(engine.at, n, 'day'));
    });

    // The options open under their button; Escape or a press outside closes them.
    function outside(ev) {
      if (!opts.contains(ev.target) && !optsBtn.contains(ev.target)) closeOptions();
    }
    function closeOptions() {
      if (!opts || opts.hidden) return;
      opts.hidden = true;
      optsBtn.setAttribute('aria-expanded', 'false');
      doc.removeEventListener('pointerdown', outside, true);
      if (VT.released) VT.released(opts);
    }
    function toggleOptions() {
      if (!opts) return;
      if (!opts.hidden) { closeOptions(); return; }
      opts.hidden = false;
      optsBtn.setAttribute('aria-expanded', 'true');
      doc.addEventListener('pointerdown', outside, true);
      if (VT.escapable) VT.escapable(opts, closeOptions, optsBtn);
    }
    if (speedSel) speedSel.addEventListener('change', function () { choose('speed', Number(speedSel.value)); });
    if (spanSel) spanSel.addEventListener('change', function () { choose('span', Number(spanSel.value)); });
    if (fadeBox) fadeBox.addEventListener('change', function () { setFade(fadeBox.checked); });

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

    // Space plays and pauses while the bar has focus; on a button or in the
    // options it stays that control's own press.
    bar.addEventListener('keydown', function (ev) {
      if (ev.key !== ' ' || ev.altKey || ev.ctrlKey || ev.metaKey) return;
      if (ev.target.closest && (ev.target.closest('button') || ev.target.closest('#tb-opts'))) return;
      ev.preventDefault();
      if (playTimer) pause(); else play();
    });

    // The age in the label grows while the clock stands still; the span offered
    // follows the layers switched on.
    setInterval(function () { if (C.isInstant(engine.at)) render(); }, 60000);
    if (engine.on) engine.on('change', render);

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
      onPause: function (fn) { paused.push(fn); },
      onChoice: function (fn) { chosen.push(fn); },
      // Speed and span as chosen (what the address keeps), and what play loops over now.
      speed: function () { return speed; },
      span: function () { return spanH; },
      instants: function () { return span(now()); },
      stepMs: stepMs,
      choose: choose,
      fade: function () { return fade; },
      setFade: setFade
    };
  };
})(typeof window !== 'undefined' ? window : globalThis);
