// The radar's cross-fade: between two frames of a radar layer the view is given
// pictures that blend the old frame into the new one, so a loop flows instead of
// jumping. It wraps the view interface the layer engine draws through and leaves
// every other layer, and the radar while the cross-fade is off, as it was. A view
// may be given a canvas or a kept frame (an object whose draw() paints its canvas);
// blends are canvases of the new picture's size.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var BLENDS = 2; // pictures between two frames

  // The picture f of the way from a to b (0 < f < 1), into out: the two weighted
  // and added, so that see-through parts blend as much as the coloured ones.
  function blend(out, a, b, f) {
    var g = out.getContext('2d');
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.globalCompositeOperation = 'copy';
    g.globalAlpha = 1 - f;
    g.drawImage(a, 0, 0, out.width, out.height);
    g.globalCompositeOperation = 'lighter';
    g.globalAlpha = f;
    g.drawImage(b, 0, 0, out.width, out.height);
    g.globalCompositeOperation = 'source-over';
    g.globalAlpha = 1;
    return out;
  }

  // view: the view interface; opts: on(id) (whether the layer's frames are
  // cross-faded now), ms() (how long a cross-fade lasts), canvas(w, h) (a new
  // canvas), later(fn, ms) and cancel(timer) (timers). Returns the view to give
  // the engine.
  function crossFade(view, opts) {
    var last = {};  // per layer: the picture shown last
    var runs = {};  // per layer: the timer of a cross-fade on its way
    var drawn = new WeakMap(); // kept frame -> its canvas, painted once for the blends
    var out = Object.create(view);

    function canvasOf(shown) {
      if (!shown || typeof shown.draw !== 'function') return shown;
      var c = drawn.get(shown);
      if (!c) { c = shown.draw(); drawn.set(shown, c); }
      return c;
    }

    function stop(id) {
      if (runs[id] !== undefined) { opts.cancel(runs[id]); delete runs[id]; }
    }

    out.raster = function (id, shown, op) {
      var from = last[id];
      last[id] = shown;
      stop(id);
      if (!from || from === shown || !opts.on(id)) {
        view.raster(id, shown, op);
        return;
      }
      var a = canvasOf(from), b = canvasOf(shown);
      var k = 0, every = opts.ms() / (BLENDS + 1);
      (function next() {
        delete runs[id];
        k++;
        if (k > BLENDS) { view.raster(id, shown, op); return; }
        view.raster(id, blend(opts.canvas(b.width, b.height), a, b, k / (BLENDS + 1)), op);
        runs[id] = opts.later(next, every);
      })();
    };

    out.clear = function (id) {
      stop(id);
      delete last[id];
      view.clear(id);
    };

    return out;
  }

  crossFade.blend = blend;
  crossFade.BLENDS = BLENDS;
  VT.crossFade = crossFade;
})(typeof window !== 'undefined' ? window : globalThis);
