// "Save video": the loop play goes round, recorded as a WebM file, one frame for
// each instant of the span, each lasting one step at the chosen speed, with the
// instant and the layers' names in a corner. The view's own picture is drawn into
// a canvas of its size, each step once it has loaded and drawn; then a
// MediaRecorder takes that canvas's stream as the frames are played into it, one
// a step. Browsers without MediaRecorder or canvas streams get no button.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var MAX_FRAMES = 144;                       // the steps of 24 hours
  var TYPES = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'];
  var BITS_PER_SECOND = 8000000;
  var JPEG_QUALITY = 0.92;                    // each frame as kept until it is recorded

  // Whether this browser can record a canvas.
  function canRecord(win) {
    var MR = win.MediaRecorder, C = win.HTMLCanvasElement;
    return typeof MR === 'function' && !!(C && C.prototype && C.prototype.captureStream);
  }

  function videoType(MR) {
    for (var i = 0; i < TYPES.length; i++) if (MR.isTypeSupported && MR.isTypeSupported(TYPES[i])) return TYPES[i];
    return '';
  }

  // The corner: lines of text in a dark box at the bottom left, sized to the picture.
  function corner(g, w, h, lines) {
    var px = Math.max(12, Math.round(Math.min(w, h) / 36)), pad = Math.round(px / 2), lh = Math.round(px * 1.3);
    g.font = px + 'px sans-serif';
    g.textBaseline = 'top';
    var maxW = w - 4 * pad, shown = lines.map(function (text) { return fit(g, text, maxW); });
    var boxW = Math.min(w - 2 * pad, 2 * pad + Math.max.apply(null, shown.map(function (t) { return g.measureText(t).width; })));
    var boxH = 2 * pad + lh * shown.length;
    g.fillStyle = 'rgba(5, 11, 20, 0.78)';
    g.fillRect(pad, h - pad - boxH, boxW, boxH);
    g.fillStyle = '#ffffff';
    shown.forEach(function (t, i) { g.fillText(t, 2 * pad, h - pad - boxH + pad + i * lh); });
  }

  // The text cut to fit maxW, with an ellipsis.
  function fit(g, text, maxW) {
    if (g.measureText(text).width <= maxW) return text;
    while (text.length > 1 && g.measureText(text + '…').width > maxW) text = text.slice(0, -1);
    return text + '…';
  }

  // Record the loop. o: win (the window: MediaRecorder, timers, animation frames,
  // createImageBitmap, document), instants (oldest first; at most MAX_FRAMES are
  // taken), stepMs, show(t) (a promise settled once the view shows t), picture()
  // (the view's canvas, drawn now), lines(t) (the corner's text), done(i, n, what)
  // (told after each frame made, then each frame recorded), stopped() (true once
  // the user stops). A promise of the WebM blob (null when stopped).
  //
  // First every frame is made: the view shown at its instant, drawn with the
  // corner, kept as a JPEG. Then they are recorded without a pause, one a step:
  // each drawn from its picture decoded ahead, taken at the next paint, the next
  // one drawn only once that paint is over and its step is due. However slowly a
  // step loads and the view draws, no frame is lost and each lasts a step.
  function record(o) {
    var win = o.win, doc = win.document;
    var list = o.instants.slice(-MAX_FRAMES);
    var first = o.picture();
    var canvas = doc.createElement('canvas');
    canvas.width = first.width;
    canvas.height = first.height;
    var g = canvas.getContext('2d');
    var shots = [];

    function wait(ms) { return new Promise(function (ok) { win.setTimeout(ok, ms); }); }
    // Settles at the next animation frame, with the time then.
    function paint() { return new Promise(function (ok) { win.requestAnimationFrame(function () { ok(win.performance.now()); }); }); }

    function draw(t) {
      g.globalCompositeOperation = 'copy';
      g.drawImage(o.picture(), 0, 0, canvas.width, canvas.height);
      g.globalCompositeOperation = 'source-over';
      corner(g, canvas.width, canvas.height, o.lines(t));
      return new Promise(function (ok, fail) {
        canvas.toBlob(function (b) { if (b) ok(b); else fail(new Error('the frame could not be kept')); }, 'image/jpeg', JPEG_QUALITY);
      });
    }

    function make(i) {
      if (o.stopped()) return Promise.resolve(false);
      if (i >= list.length) return Promise.resolve(true);
      return o.show(list[i]).then(function () {
        return o.stopped() ? null : draw(list[i]);
      }).then(function (shot) {
        if (!shot) return false;
        shots.push(shot);
        o.done(i + 1, list.length, 'made');
        return make(i + 1);
      });
    }

    function play() {
      var stream = canvas.captureStream(0), track = stream.getVideoTracks()[0];
      var type = videoType(win.MediaRecorder);
      var options = { videoBitsPerSecond: BITS_PER_SECOND };
      if (type) options.mimeType = type;
      var rec = new win.MediaRecorder(stream, options);
      var parts = [];
      rec.ondataavailable = function (e) { if (e.data && e.data.size) parts.push(e.data); };

      function end(keep) {
        return new Promise(function (ok) {
          rec.onstop = function () {
            track.stop();
            ok(keep ? new win.Blob(parts, { type: rec.mimeType || type || 'video/webm' }) : null);
          };
          if (rec.state === 'inactive') rec.onstop(); else rec.stop();
        });
      }

      var started = null, next = win.createImageBitmap(shots[0]);
      function frame(i) {
        if (o.stopped()) return end(false);
        if (i >= shots.length) return end(true);
        return next.then(function (bitmap) {
          g.globalCompositeOperation = 'copy';
          g.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
          if (bitmap.close) bitmap.close();
          if (started === null) { rec.start(); started = win.performance.now(); }
          track.requestFrame();
          if (i + 1 < shots.length) next = win.createImageBitmap(shots[i + 1]);
          return paint().then(paint);
        }).then(function (now) {
          return wait(Math.max(0, started + (i + 1) * o.stepMs - now));
        }).then(function () {
          o.done(i + 1, shots.length, 'recorded');
          return frame(i + 1);
        });
      }
      return frame(0).catch(function (err) {
        return end(false).then(function () { throw err; });
      });
    }

    return make(0).then(function (whole) { return whole && shots.length ? play() : null; });
  }

  // The file's name: the page and the span's last instant ("vantorel-globe-2026-12-21T1420Z.webm").
  function fileName(page, t) {
    return 'vantorel-' + page + '-' + new Date(t).toISOString().slice(0, 16).replace(':', '') + 'Z.webm';
  }

  // Wire the button. opts: win, bar (the time bar), engine, picture() (the
  // view's canvas, drawn now), page (the name in the file's name: "globe").
  function loopVideo(button, opts) {
    var win = opts.win;
    if (!button) return null;
    if (!canRecord(win)) { button.hidden = true; return null; }
    button.hidden = false;
    var bar = opts.bar, engine = opts.engine, running = false, stop = false, last = null;
    var idle = button.textContent;

    function names() {
      return engine.state.on.map(function (id) { var l = VT.byId[id]; return l ? l.name : id; });
    }

    function lines(t) {
      var n = Date.now();
      return [VT.cardTime(t, n), names().join(' · ')];
    }

    // One step: its pictures loaded, then shown and every layer settled on it
    // (play, if pressed meanwhile, stops: the video moves the clock).
    function show(t) {
      return engine.preload(t).then(function () {
        bar.pause();
        bar.set(t);
        return engine.idle();
      });
    }

    function save(blob, t) {
      var a = win.document.createElement('a');
      a.href = win.URL.createObjectURL(blob);
      a.download = fileName(opts.page, t);
      win.document.body.appendChild(a);
      a.click();
      a.remove();
      win.setTimeout(function () { win.URL.revokeObjectURL(a.href); }, 60000);
    }

    button.addEventListener('click', function () {
      if (running) { stop = true; return; }
      bar.pause();
      var list = bar.instants().slice(-MAX_FRAMES), back = engine.at;
      running = true;
      stop = false;
      button.textContent = 'Stop video (frame 0 of ' + list.length + ')';
      record({ win: win, instants: list, stepMs: bar.stepMs(), show: show, picture: opts.picture, lines: lines,
        stopped: function () { return stop; },
        done: function (i, n, what) {
          button.textContent = 'Stop video (' + (what === 'made' ? 'frame ' : 'recording ') + i + ' of ' + n + ')';
        }
      }).then(function (blob) {
        if (blob) { last = blob; save(blob, list[list.length - 1]); }
      }, function (err) {
        button.title = 'Could not record: ' + ((err && err.message) || err);
      }).then(function () {
        running = false;
        button.textContent = idle;
        bar.set(back);
      });
    });
    // (The last video saved, for tests and the console.)
    return { recording: function () { return running; }, last: function () { return last; } };
  }

  loopVideo.record = record;
  loopVideo.canRecord = canRecord;
  loopVideo.fileName = fileName;
  loopVideo.MAX_FRAMES = MAX_FRAMES;
  VT.loopVideo = loopVideo;
})(typeof window !== 'undefined' ? window : globalThis);
