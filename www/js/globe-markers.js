// Instanced marker layer of the globe: each point layer of ground things is one instanced
// mesh of the six-sided column, and each satellite layer (records with orbit data) one
// cloud of round dots at the satellites' heights, a few screen pixels across at every
// zoom; a position, scale and colour per record are written straight into the layer's
// buffers. A satellite tick rewrites positions in place; a refresh reuses the buffers
// when its records fit. Markers are picked in screen space, nearest first, within a few
// pixels however small they are drawn. One chosen satellite is ringed, and the records
// of labelled layers carry their names beside their dots.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var SIDES = 6;
  var BASE_ALT = 0.004;      // globe radii, added to a record's alt
  var DEG_PER_SIZE = 0.45;   // degrees of arc of column radius per unit of size
  var DEFAULT_SIZE = 0.3;
  var MAX_RADIUS_DEG = 30;
  var MIN_HEIGHT = 0.1;      // scene units: keeps the matrix invertible
  var PICK_PX = 6;           // CSS pixels around a marker that still hit it
  var CLICK_SLOP_PX = 5;     // a press that moves further is a drag
  var ORDER = 100;           // render order: after every picture sphere (10 + index)
  var REDRAW_MS = 30;
  var NOWHERE = { lat: NaN, lng: NaN };
  var DOT_PX = 6;            // CSS pixels across a satellite's dot
  var LABELLED_DOT_PX = 10;  // ... in a labelled layer (the space stations)
  var RING_PX = 22;          // the ring around the chosen satellite
  var ARROW_PX = 16;         // an aircraft's arrow, across its square
  var TRAIL_ALT = 0.004;     // globe radii above an aircraft's height its trail is drawn at

  // Whether a layer's records are satellites, drawn as dots at their heights.
  function isOrbiting(list) {
    return list.length > 0 && !!list[0].satrec;
  }

  // Write the scene direction of a record's travel (its track, degrees from north) at
  // offset o of dir: a short step along the surface, zero for none. R: the globe radius.
  function travelDirection(dir, o, d, R) {
    var h = d.track;
    if (typeof h !== 'number' || !isFinite(h) || !Number.isFinite(d.lat) || !Number.isFinite(d.lng)) {
      dir[o] = 0; dir[o + 1] = 0; dir[o + 2] = 0;
      return false;
    }
    var phi = (90 - d.lat) * Math.PI / 180, theta = (90 - d.lng) * Math.PI / 180, r = h * Math.PI / 180;
    var sp = Math.sin(phi), cp = Math.cos(phi), st = Math.sin(theta), ct = Math.cos(theta);
    // North and east along the surface at the record's place.
    var nx = -cp * ct, ny = sp, nz = -cp * st, ex = st, ez = -ct;
    var k = R * 0.01, c = Math.cos(r), s = Math.sin(r);
    dir[o] = (nx * c + ex * s) * k; dir[o + 1] = ny * c * k; dir[o + 2] = (nz * c + ez * s) * k;
    return true;
  }

  // Write the scene position of a record's dot (at its display height alt above the
  // surface) at offset o of pos. Returns false, leaving the centre, when the record has
  // no finite position.
  // lift: globe radii more (ground things' dots stand as high as a column's foot).
  function dotPosition(pos, o, d, R, lift) {
    var lat = d.lat, lng = d.lng;
    if (!Number.isFinite(lat) || !Number.isFinite(lng)) {
      pos[o] = 0; pos[o + 1] = 0; pos[o + 2] = 0;
      return false;
    }
    VT.globePoint(lat, lng, (d.alt || 0) + (lift || 0), pos, o);
    pos[o] *= R; pos[o + 1] *= R; pos[o + 2] *= R;
    return true;
  }

  // Write the place of a dot given on the globe of radius 1 (at offset o of scene) at offset
  // o of pos on the globe of radius R. Returns false, leaving the centre, for a dot not placed.
  function placedAt(pos, o, scene, R) {
    var x = scene[o], y = scene[o + 1], z = scene[o + 2];
    if (!(x * x + y * y + z * z > 0)) { pos[o] = 0; pos[o + 1] = 0; pos[o + 2] = 0; return false; }
    pos[o] = x * R; pos[o + 1] = y * R; pos[o + 2] = z * R;
    return true;
  }

  // Write the matrix of a record's column at offset o of te (column-major 4 × 4), as the
  // column mesh stood on the surface, turned to face the centre and scaled: x and y by the
  // radius, z by the height. Returns false, leaving a zero-size matrix, when the record
  // has no finite position.
  function columnMatrix(te, o, d, R) {
    var lat = d.lat, lng = d.lng;
    if (!Number.isFinite(lat) || !Number.isFinite(lng)) {
      for (var k = 0; k < 15; k++) te[o + k] = 0;
      te[o + 15] = 1;
      return false;
    }
    var phi = (90 - lat) * Math.PI / 180, theta = (90 - lng) * Math.PI / 180;
    var sp = Math.sin(phi);
    var nx = sp * Math.cos(theta), ny = Math.cos(phi), nz = sp * Math.sin(theta);
    var sx = Math.min(MAX_RADIUS_DEG, (d.size || DEFAULT_SIZE) * DEG_PER_SIZE) * (2 * Math.PI * R / 360);
    var sz = Math.max((BASE_ALT + (d.alt || 0)) * R, MIN_HEIGHT);
    // z axis towards the centre; x = up × z with up = +y (x = +x at the poles); y = z × x.
    var zx = -nx, zy = -ny, zz = -nz;
    var xl = Math.sqrt(zz * zz + zx * zx);
    var xx = 1, xz = 0;
    if (xl > 0) { xx = zz / xl; xz = -zx / xl; }
    var yx = zy * xz, yy = zz * xx - zx * xz, yz = -zy * xx;
    te[o] = xx * sx; te[o + 1] = 0; te[o + 2] = xz * sx; te[o + 3] = 0;
    te[o + 4] = yx * sx; te[o + 5] = yy * sx; te[o + 6] = yz * sx; te[o + 7] = 0;
    te[o + 8] = zx * sz; te[o + 9] = zy * sz; te[o + 10] = zz * sz; te[o + 11] = 0;
    te[o + 12] = nx * R; te[o + 13] = ny * R; te[o + 14] = nz * R; te[o + 15] = 1;
    return true;
  }

  // Screen position in CSS pixels of a scene point under the view-projection matrix m,
  // into out [x, y, w]; w <= 0 means behind the camera.
  function project(m, x, y, z, w, h, out) {
    var cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    out[0] = ((m[0] * x + m[4] * y + m[8] * z + m[12]) / cw + 1) * w / 2;
    out[1] = (1 - (m[1] * x + m[5] * y + m[9] * z + m[13]) / cw) * h / 2;
    out[2] = cw;
  }

  // Whether the globe (radius r) stands between the camera at c and the point p.
  function behindGlobe(c, px, py, pz, r) {
    var dx = px - c[0], dy = py - c[1], dz = pz - c[2];
    var a = dx * dx + dy * dy + dz * dz;
    var b = 2 * (c[0] * dx + c[1] * dy + c[2] * dz);
    var cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - r * r;
    var disc = b * b - 4 * a * cc;
    if (disc <= 0) return false;
    var t = (-b - Math.sqrt(disc)) / (2 * a);
    return t > 0 && t < 1;
  }

  // The marker nearest to the pointer (x, y in CSS pixels) among the layers' columns and
  // dots, or null when none lies within its pick radius: the drawn radius, at least PICK_PX.
  // view: {m: view-projection elements, cam: camera position, w, h (CSS pixels), R,
  // focal: pixels per scene unit at distance 1}. A layer is {list, te, shown, count} for
  // columns, {list, pos, px, shown, count} for dots px across (or sz[i] across each).
  function nearest(layers, view, x, y) {
    var best = null, bestD = Infinity, bestDepth = Infinity;
    var a = [0, 0, 0], b = [0, 0, 0];
    var hideR = view.R * 0.999;
    for (var l = 0; l < layers.length; l++) {
      var L = layers[l], te = L.te, shown = L.shown;
      if (L.pos) {
        var pos = L.pos, reach = Math.max(PICK_PX, L.px / 2);
        for (var j = 0; j < L.count; j++) {
          if (!shown[j]) continue;
          if (L.sz) reach = Math.max(PICK_PX, L.sz[j] / 2);
          var px = pos[j * 3], py = pos[j * 3 + 1], pz = pos[j * 3 + 2];
          project(view.m, px, py, pz, view.w, view.h, a);
          if (a[2] <= 0) continue;
          var dd = Math.sqrt((a[0] - x) * (a[0] - x) + (a[1] - y) * (a[1] - y));
          if (dd > reach || dd > bestD || (dd === bestD && a[2] >= bestDepth)) continue;
          if (behindGlobe(view.cam, px, py, pz, hideR)) continue;
          best = L.list[j]; bestD = dd; bestDepth = a[2];
        }
        continue;
      }
      for (var i = 0; i < L.count; i++) {
        if (!shown[i]) continue;
        var o = i * 16;
        var bx = te[o + 12], by = te[o + 13], bz = te[o + 14];
        var tx = bx - te[o + 8], ty = by - te[o + 9], tz = bz - te[o + 10];
        project(view.m, bx, by, bz, view.w, view.h, a);
        project(view.m, tx, ty, tz, view.w, view.h, b);
        if (a[2] <= 0 || b[2] <= 0) continue;
        // Distance from the pointer to the column's axis on screen.
        var ex = b[0] - a[0], ey = b[1] - a[1], len2 = ex * ex + ey * ey;
        var s = len2 > 0 ? Math.max(0, Math.min(1, ((x - a[0]) * ex + (y - a[1]) * ey) / len2)) : 0;
        var qx = a[0] + s * ex - x, qy = a[1] + s * ey - y;
        var dist = Math.sqrt(qx * qx + qy * qy);
        var depth = a[2] + s * (b[2] - a[2]);
        var radius = Math.max(PICK_PX, Math.sqrt(te[o] * te[o] + te[o + 2] * te[o + 2]) * view.focal / depth);
        if (dist > radius || dist > bestD || (dist === bestD && depth >= bestDepth)) continue;
        if (behindGlobe(view.cam, bx + s * (tx - bx), by + s * (ty - by), bz + s * (tz - bz), hideR)) continue;
        best = L.list[i]; bestD = dist; bestDepth = depth;
      }
    }
    return best;
  }

  // Linear RGB of a colour text, memoised; null for no colour (such a record is not drawn).
  function colourCache(THREE) {
    var memo = new Map();
    return function (text) {
      if (!text) return null;
      var c = memo.get(text);
      if (!c) {
        var col = new THREE.Color(text);
        c = [col.r, col.g, col.b];
        memo.set(text, c);
      }
      return c;
    };
  }

  // Marks of a size in screen pixels (attribute sz, CSS pixels; uniform ratio, device
  // pixels per CSS pixel), each in its own colour with a darker rim that keeps it apart
  // from bright ground: a round dot, or, for a record with a direction of travel (attribute
  // dir, a step along it in the scene), an arrow turned to where that step goes on screen
  // (uniform view: half the drawing size in pixels). ring: a hollow ring instead.
  // Transparent only to be drawn with the picture spheres' pass, after them.
  // A mark behind the globe (radius uniform globe, the scene's own axes) is moved out of
  // view in the vertex stage, so that tens of thousands on the far side cost no pixels.
  function dotMaterial(THREE, ring, R) {
    return new THREE.ShaderMaterial({
      uniforms: { ratio: { value: 1 }, view: { value: new THREE.Vector2(1, 1) }, globe: { value: R * 0.999 } },
      vertexShader: 'attribute vec3 tint; attribute float sz; attribute vec3 dir; uniform float ratio; uniform vec2 view;\n' +
        'uniform float globe; varying vec3 vTint; varying float vTurn; varying float vArrow;\n' +
        'void main() {\n' +
        '  vec3 e = position - cameraPosition;\n' +
        '  float a = dot(e, e), b = 2.0 * dot(cameraPosition, e), c = dot(cameraPosition, cameraPosition) - globe * globe;\n' +
        '  float disc = b * b - 4.0 * a * c;\n' +
        '  float t = disc > 0.0 ? (-b - sqrt(disc)) / (2.0 * a) : -1.0;\n' +
        '  if (t > 0.0 && t < 1.0) { gl_Position = vec4(2.0, 2.0, 2.0, 1.0); gl_PointSize = 0.0; return; }\n' +
        '  vTint = tint; vec4 p = projectionMatrix * modelViewMatrix * vec4(position, 1.0); gl_Position = p;\n' +
        '  gl_PointSize = sz * ratio; vArrow = 0.0; vTurn = 0.0;\n' +
        '  if (dot(dir, dir) > 0.0) { vec4 q = projectionMatrix * modelViewMatrix * vec4(position + dir, 1.0);\n' +
        '    vec2 d = (q.xy / q.w - p.xy / p.w) * view; if (dot(d, d) > 0.0) { vTurn = atan(d.x, d.y); vArrow = 1.0; } } }',
      fragmentShader: 'varying vec3 vTint; varying float vTurn; varying float vArrow;\n' +
        // Inside the arrow (tip forward at y 0.5, back corners, a notch) scaled by k.
        'bool inArrow(vec2 a, float k) { a /= k; return a.y < 0.5 && abs(a.x) < (0.5 - a.y) * 0.38 && a.y > -0.45 &&\n' +
        '  a.y > -0.22 - abs(a.x) * 0.64; }\n' +
        'void main() { vec2 c = gl_PointCoord - 0.5; c.y = -c.y;\n' +
        (ring ? '  float r = length(c) * 2.0; if (r > 1.0 || r < 0.72) discard; gl_FragColor = vec4(r > 0.86 ? vec3(0.0) : vTint, 1.0);\n'
          : '  if (vArrow > 0.5) { float s = sin(vTurn), k = cos(vTurn); vec2 a = vec2(k * c.x - s * c.y, s * c.x + k * c.y);\n' +
            '    if (!inArrow(a, 1.0)) discard; gl_FragColor = vec4(inArrow(a, 0.72) ? vTint : vTint * 0.25, 1.0); }\n' +
            '  else { float r = length(c) * 2.0; if (r > 1.0) discard; gl_FragColor = vec4(r > 0.7 ? vTint * 0.3 : vTint, 1.0); }\n') +
        '  #include <colorspace_fragment>\n}',
      transparent: true
    });
  }

  // The size in CSS pixels of a record's mark: a satellite's fixed dot (px), an arrow,
  // or a dot by the record's size as the flat map draws it.
  function markPx(d, look, px) {
    if (look === 'arrow' && typeof d.track === 'number' && isFinite(d.track)) return ARROW_PX;
    if (look === 'dot' || look === 'arrow') return 2 * VT.dotRadius(d.size, 1);
    return px;
  }

  // The dots of every satellite layer are drawn into a picture of the screen only when they
  // or the camera change, and that picture is laid over the globe in every frame (after the
  // picture spheres): a still globe costs one quad however many dots it carries. Dots behind
  // the globe are left out by their own shader, so the picture needs no depth. Gives the
  // scene the dot meshes go into and stale(), to be called when they change.
  function dotPicture(THREE, globe) {
    var renderer = globe.renderer(), main = globe.scene(), cam = globe.camera();
    var dots = new THREE.Scene();
    var target = new THREE.WebGLRenderTarget(1, 1, { depthBuffer: false });
    var size = new THREE.Vector2(), seen = new Float64Array(32), back = new THREE.Color();
    var stale = true;
    var quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), new THREE.ShaderMaterial({
      uniforms: { map: { value: target.texture } },
      vertexShader: 'varying vec2 vUv;\nvoid main() { vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }',
      fragmentShader: 'uniform sampler2D map; varying vec2 vUv;\n' +
        'void main() { gl_FragColor = texture2D(map, vUv);\n  #include <colorspace_fragment>\n}',
      transparent: true, depthTest: false, depthWrite: false
    }));
    quad.frustumCulled = false;
    quad.renderOrder = ORDER;
    main.add(quad);

    // Whether the camera moved or zoomed since the picture was drawn.
    function moved() {
      var a = cam.matrixWorld.elements, b = cam.projectionMatrix.elements, any = false;
      for (var i = 0; i < 16; i++) {
        if (seen[i] !== a[i]) { seen[i] = a[i]; any = true; }
        if (seen[16 + i] !== b[i]) { seen[16 + i] = b[i]; any = true; }
      }
      return any;
    }

    var before = main.onBeforeRender;
    main.onBeforeRender = function () {
      if (before) before.apply(this, arguments);
      quad.visible = dots.children.length > 0;
      if (!quad.visible) return;
      renderer.getDrawingBufferSize(size);
      if (target.width !== size.x || target.height !== size.y) { target.setSize(size.x, size.y); stale = true; }
      cam.updateMatrixWorld();
      if (moved()) stale = true;
      if (!stale) return;
      stale = false;
      var was = renderer.getRenderTarget(), alpha = renderer.getClearAlpha();
      renderer.getClearColor(back);
      renderer.setRenderTarget(target);
      renderer.setClearColor(0x000000, 0);
      renderer.render(dots, cam);
      renderer.setRenderTarget(was);
      renderer.setClearColor(back, alpha);
    };
    return { scene: dots, stale: function () { stale = true; } };
  }

  // The marker layer of one globe. opts.onClick(record) for a click on a marker;
  // opts.label(record) gives the hover label's HTML; opts.labelled(id) says whether a
  // layer's records carry their names beside them; opts.look(id) how a layer's records
  // are drawn ('dot', 'arrow' with trails, or columns; the catalogue's mark).
  function globeMarkers(globe, opts) {
    var THREE = root.THREE;
    var R = globe.getGlobeRadius();
    var scene = globe.scene();
    var geometry = new THREE.CylinderGeometry(1, 1, 1, SIDES);
    geometry.applyMatrix4(new THREE.Matrix4().makeRotationX(Math.PI / 2));
    geometry.applyMatrix4(new THREE.Matrix4().makeTranslation(0, 0, -0.5));
    // Transparent only to be drawn with the picture spheres' pass, after them, so none of
    // them covers a marker; at full opacity it looks as an opaque column.
    var material = new THREE.MeshLambertMaterial({ color: 0xffffff, transparent: true, opacity: 1 });
    var colourOf = colourCache(THREE);
    // id → {list, drawnList (the records the buffers hold), dots, mesh, cap, te (columns) or
    // pos (dots), px, shown, coloured, dirty, moving}; insertion order is the join order.
    var layers = new Map();
    var timer = null;
    var chosen = null;   // the ringed satellite
    var ring = null;     // its ring: a one-point cloud, made on first use
    var picture = dotPicture(THREE, globe);

    function pixelRatio() { return globe.renderer().getPixelRatio(); }

    function release(L) {
      dropTrails(L);
      if (!L.mesh) return;
      (L.dots ? picture.scene : scene).remove(L.mesh);
      if (L.dots) picture.stale();
      if (L.dots) { L.mesh.geometry.dispose(); L.mesh.material.dispose(); } else L.mesh.dispose();
      L.mesh = null;
    }

    // Room for n records of the layer's kind: the current buffers when they fit and are
    // not far too big.
    function ensure(L, n, dots) {
      if (L.mesh && L.dots === dots && n <= L.cap && (n * 4 >= L.cap || L.cap <= 64)) return false;
      release(L);
      var cap = Math.max(16, Math.ceil(n * 1.25)), mesh;
      if (dots) {
        var g = new THREE.BufferGeometry();
        var at = new THREE.BufferAttribute(new Float32Array(cap * 3), 3);
        var tint = new THREE.BufferAttribute(new Float32Array(cap * 3), 3);
        var sz = new THREE.BufferAttribute(new Float32Array(cap), 1);
        var dir = new THREE.BufferAttribute(new Float32Array(cap * 3), 3);
        [at, tint, sz, dir].forEach(function (a) { a.setUsage(THREE.DynamicDrawUsage); });
        g.setAttribute('position', at);
        g.setAttribute('tint', tint);
        g.setAttribute('sz', sz);
        g.setAttribute('dir', dir);
        mesh = new THREE.Points(g, dotMaterial(THREE, false, R));
        L.pos = at.array; L.te = null;
        L.sizes = sz; L.dirs = dir; L.sz = sz.array;
        L.colours = tint;
        L.positions = at;
      } else {
        mesh = new THREE.InstancedMesh(geometry, material, cap);
        mesh.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
        mesh.instanceColor = new THREE.InstancedBufferAttribute(new Float32Array(cap * 3), 3);
        mesh.instanceColor.setUsage(THREE.DynamicDrawUsage);
        L.te = mesh.instanceMatrix.array; L.pos = null; L.sz = null;
        L.colours = mesh.instanceColor;
        L.positions = mesh.instanceMatrix;
      }
      mesh.frustumCulled = false; // the markers span the globe; no bounds to keep up to date
      L.mesh = mesh; L.cap = cap; L.dots = dots;
      L.shown = new Uint8Array(cap);
      L.coloured = new Uint8Array(cap);
      (dots ? picture.scene : scene).add(mesh);
      return true;
    }

    // How many records a layer's buffers hold now.
    function countOf(L) {
      return L.dots ? L.mesh.geometry.drawRange.count : L.mesh.count;
    }

    function write(L, id) {
      var list = L.list, n = list.length, look = opts.look ? opts.look(id) : null;
      var fresh = ensure(L, n, isOrbiting(list) || look === 'dot' || look === 'arrow');
      var lift = isOrbiting(list) ? 0 : BASE_ALT;
      var shown = L.shown, coloured = L.coloured, rgb = L.colours.array;
      var colours = fresh || !L.moving;
      // The dots' places worked out with the positions (orbits.js): only scaled and uploaded.
      var scene = L.dots && L.scene && L.scene.length >= n * 3 ? L.scene : null;
      for (var i = 0; i < n; i++) {
        var d = list[i];
        if (colours) {
          var c = colourOf(d.color);
          coloured[i] = c ? 1 : 0;
          if (c) { rgb[i * 3] = c[0]; rgb[i * 3 + 1] = c[1]; rgb[i * 3 + 2] = c[2]; }
        }
        if (scene) { shown[i] = coloured[i] && placedAt(L.pos, i * 3, scene, R) ? 1 : 0; continue; }
        var at = coloured[i] ? d : NOWHERE;
        shown[i] = (L.dots ? dotPosition(L.pos, i * 3, at, R, lift) : columnMatrix(L.te, i * 16, at, R)) ? 1 : 0;
      }
      L.scene = null;
      var per = L.dots ? 3 : 16;
      if (L.dots) {
        L.mesh.geometry.setDrawRange(0, n);
        L.px = opts.labelled && opts.labelled(id) ? LABELLED_DOT_PX : DOT_PX;
        // Sizes and directions change with a refresh, never with a satellite tick.
        if (colours) {
          var dirs = L.dirs.array;
          for (var j = 0; j < n; j++) {
            L.sz[j] = markPx(list[j], look, L.px);
            if (look === 'arrow') travelDirection(dirs, j * 3, list[j], R); else { dirs[j * 3] = dirs[j * 3 + 1] = dirs[j * 3 + 2] = 0; }
          }
          [L.sizes, L.dirs].forEach(function (a) { a.clearUpdateRanges(); a.addUpdateRange(0, n * a.itemSize); a.needsUpdate = true; });
        }
        if (look === 'arrow') drawTrails(L, list); else dropTrails(L);
      } else L.mesh.count = n;
      L.drawnList = list;
      var m = L.positions;
      m.clearUpdateRanges(); m.addUpdateRange(0, n * per); m.needsUpdate = true;
      if (colours) {
        var ic = L.colours;
        ic.clearUpdateRanges(); ic.addUpdateRange(0, n * 3); ic.needsUpdate = true;
      }
      L.dirty = false;
    }

    // The trails of a layer's aircraft: a line from each one's earlier positions to it,
    // a little above its height, in its colour.
    function drawTrails(L, list) {
      var segs = [], cols = [], a = [0, 0, 0], b = [0, 0, 0];
      list.forEach(function (d) {
        var pts = (d.trail || []).concat([[d.lat, d.lng]]), c = colourOf(d.color);
        if (pts.length < 2 || !c) return;
        var alt = (d.alt || 0) + BASE_ALT + TRAIL_ALT;
        for (var i = 1; i < pts.length; i++) {
          if (!dotPosition(a, 0, { lat: pts[i - 1][0], lng: pts[i - 1][1], alt: alt }, R) ||
            !dotPosition(b, 0, { lat: pts[i][0], lng: pts[i][1], alt: alt }, R)) continue;
          segs.push(a[0], a[1], a[2], b[0], b[1], b[2]);
          cols.push(c[0], c[1], c[2], c[0], c[1], c[2]);
        }
      });
      dropTrails(L);
      if (!segs.length) return;
      var g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.BufferAttribute(new Float32Array(segs), 3));
      g.setAttribute('color', new THREE.BufferAttribute(new Float32Array(cols), 3));
      L.trail = new THREE.LineSegments(g, new THREE.LineBasicMaterial({ vertexColors: true, transparent: true, opacity: 0.7 }));
      L.trail.frustumCulled = false;
      L.trail.renderOrder = ORDER - 1;
      scene.add(L.trail);
    }
    function dropTrails(L) {
      if (!L.trail) return;
      scene.remove(L.trail);
      L.trail.geometry.dispose(); L.trail.material.dispose();
      L.trail = null;
    }

    // Ring the chosen satellite where its layer's dot stands now, or hide the ring.
    function placeRing() {
      var where = null;
      layers.forEach(function (L) {
        if (where || !chosen || !L.dots || !L.drawnList) return;
        var i = L.drawnList.indexOf(chosen);
        if (i >= 0 && i < countOf(L) && L.shown[i]) where = L.pos.subarray(i * 3, i * 3 + 3);
      });
      if (!where) { if (ring) ring.visible = false; return; }
      if (!ring) {
        var g = new THREE.BufferGeometry();
        g.setAttribute('position', new THREE.BufferAttribute(new Float32Array(3), 3));
        g.setAttribute('tint', new THREE.BufferAttribute(new Float32Array([1, 0.9, 0.1]), 3));
        g.setAttribute('sz', new THREE.BufferAttribute(new Float32Array([RING_PX]), 1));
        g.setAttribute('dir', new THREE.BufferAttribute(new Float32Array(3), 3));
        ring = new THREE.Points(g, dotMaterial(THREE, true, R));
        ring.frustumCulled = false;
        ring.renderOrder = ORDER + 1000;
        scene.add(ring);
      }
      var p = ring.geometry.attributes.position;
      p.array.set(where); p.needsUpdate = true;
      setUniforms(ring.material);
      ring.visible = true;
    }

    // The marks' pixel ratio and drawing size, which the arrows turn by.
    function setUniforms(material) {
      var size = globe.renderer().getDrawingBufferSize(new THREE.Vector2());
      material.uniforms.ratio.value = pixelRatio();
      material.uniforms.view.value.set(size.x / 2, size.y / 2);
    }

    function redraw() {
      timer = null;
      var k = 0;
      layers.forEach(function (L, id) {
        if (L.dirty) write(L, id);
        L.mesh.renderOrder = ORDER + k++;
        if (L.dots) setUniforms(L.mesh.material);
      });
      picture.stale();
      placeRing();
      labels.wanted();
      if (hover.at) hover.update();
    }

    function redrawSoon() {
      clearTimeout(timer);
      timer = setTimeout(redraw, REDRAW_MS);
    }

    // Store a layer's records (moving: the same records, moved by the satellite tick;
    // scene: their dots' places on the globe of radius 1, three numbers a record, as
    // VT.satPlaces gives them, zeros for one not placed).
    function set(id, list, moving, scene) {
      var L = layers.get(id);
      if (!L) { L = { list: list, drawnList: null, mesh: null, cap: 0, moving: false, dirty: false }; layers.set(id, L); }
      L.moving = !!moving && L.drawnList === list && !L.dirty;
      L.list = list;
      L.scene = scene || null;
      L.dirty = true;
      redrawSoon();
    }

    // Remove a layer's markers and free its buffers.
    function clear(id) {
      var L = layers.get(id);
      if (!L) return;
      release(L);
      layers.delete(id);
      redrawSoon();
    }

    // Ring a satellite (null: none); it shows while its layer draws it.
    function highlight(record) {
      chosen = record || null;
      placeRing();
    }

    function drawnLayers() {
      var out = [];
      layers.forEach(function (L) {
        if (!L.drawnList) return;
        if (L.dots) out.push({ list: L.drawnList, pos: L.pos, px: L.px, sz: L.sz, shown: L.shown, count: countOf(L) });
        else out.push({ list: L.drawnList, te: L.te, shown: L.shown, count: countOf(L) });
      });
      return out;
    }

    // The camera as nearest takes it, or null while the canvas has no size.
    function viewOf() {
      var cam = globe.camera();
      var canvas = globe.renderer().domElement;
      var w = canvas.clientWidth, h = canvas.clientHeight;
      if (!w || !h) return null;
      cam.updateMatrixWorld();
      var m = new THREE.Matrix4().multiplyMatrices(cam.projectionMatrix, cam.matrixWorldInverse).elements;
      var focal = h / 2 / Math.tan(cam.fov * Math.PI / 360);
      return { m: m, cam: [cam.position.x, cam.position.y, cam.position.z], w: w, h: h, R: R, focal: focal };
    }

    // The marker under CSS pixel (x, y) of the globe's canvas, or null.
    function pick(x, y) {
      var view = viewOf();
      return view ? nearest(drawnLayers(), view, x, y) : null;
    }

    // Screen position [x, y] in CSS pixels of instance i of layer L (a column's foot, a
    // dot itself), or null when it stands behind the camera or the globe.
    function footOf(L, i, view, out) {
      var a = L.dots ? L.pos : L.te, o = L.dots ? i * 3 : i * 16 + 12;
      project(view.m, a[o], a[o + 1], a[o + 2], view.w, view.h, out);
      if (out[2] <= 0 || behindGlobe(view.cam, a[o], a[o + 1], a[o + 2], R * 0.999)) return null;
      return [out[0], out[1]];
    }

    // The shown markers on the near side of the globe, layer by layer in join order:
    // [{id, items: [[x, y, record], ...]}].
    function onScreen() {
      var view = viewOf(), out = [], a = [0, 0, 0];
      if (!view) return out;
      layers.forEach(function (L, id) {
        if (!L.drawnList) return;
        var items = [];
        for (var i = 0; i < countOf(L); i++) {
          var p = L.shown[i] && footOf(L, i, view, a);
          if (p) items.push([p[0], p[1], L.drawnList[i]]);
        }
        out.push({ id: id, items: items });
      });
      return out;
    }

    // Where one record's marker stands on screen now, or null when it is not shown.
    function screenOf(record) {
      var view = viewOf(), found = null, a = [0, 0, 0];
      if (!view) return null;
      layers.forEach(function (L) {
        var i = L.drawnList ? L.drawnList.indexOf(record) : -1;
        if (!found && i >= 0 && i < countOf(L) && L.shown[i]) found = footOf(L, i, view, a);
      });
      return found;
    }

    // Records in drawing order, shown ones only: what the scene holds.
    function drawn() {
      var out = [];
      drawnLayers().forEach(function (L) {
        for (var i = 0; i < L.count; i++) if (L.shown[i]) out.push(L.list[i]);
      });
      return out;
    }

    var hover = pointerHandling(globe, pick, opts);
    var labels = nameLabels(globe, function () {
      var view = viewOf(), out = [], a = [0, 0, 0];
      if (!view || !opts.labelled) return out;
      layers.forEach(function (L, id) {
        if (!L.drawnList || !L.dots || !opts.labelled(id)) return;
        for (var i = 0; i < countOf(L); i++) {
          var p = L.shown[i] && footOf(L, i, view, a);
          if (p) out.push([p[0], p[1], L.drawnList[i].name, L.sz ? L.sz[i] : L.px]);
        }
      });
      return out;
    }, function () {
      var any = false;
      layers.forEach(function (L, id) { if (L.dots && opts.labelled && opts.labelled(id)) any = true; });
      return any;
    });
    return { set: set, clear: clear, pick: pick, drawn: drawn, onScreen: onScreen, screenOf: screenOf,
      highlight: highlight, layers: layers, labels: labels.shown, ring: function () { return ring; } };
  }

  // Names beside the dots of labelled layers, kept in place frame by frame while any such
  // layer is drawn. placed() gives the dots on the near side; any() whether one is drawn.
  function nameLabels(globe, placed, any) {
    var box = globe.renderer().domElement.parentNode;
    var pane = root.document.createElement('div');
    pane.className = 'gl-names';
    pane.setAttribute('aria-hidden', 'true');
    pane.style.cssText = 'position:absolute;left:0;top:0;width:0;height:0;overflow:visible;pointer-events:none';
    box.appendChild(pane);
    var frame = 0, now = [];

    function step() {
      frame = 0;
      if (!any()) { pane.textContent = ''; now = []; return; }
      now = VT.spacedLabels(placed());
      while (pane.childNodes.length < now.length) {
        var el = root.document.createElement('div');
        el.style.cssText = 'position:absolute;white-space:nowrap;font:bold 12px sans-serif;color:#fff;' +
          'text-shadow:0 0 3px #000,0 0 2px #000';
        pane.appendChild(el);
      }
      while (pane.childNodes.length > now.length) pane.removeChild(pane.lastChild);
      now.forEach(function (p, i) {
        var el = pane.childNodes[i];
        if (el.textContent !== p[2]) el.textContent = p[2];
        el.style.transform = 'translate(' + Math.round(p[0] + p[3] / 2 + 4) + 'px,' + Math.round(p[1] - 8) + 'px)';
      });
      frame = root.requestAnimationFrame(step);
    }

    return {
      // A layer came or went: follow the labelled ones while there are any.
      wanted: function () { if (!frame) step(); },
      // The names shown now, [[x, y, name, px], ...].
      shown: function () { return now.slice(); }
    };
  }

  // Hover label and click of the markers on the globe's canvas.
  function pointerHandling(globe, pick, opts) {
    var canvas = globe.renderer().domElement;
    var box = canvas.parentNode;
    if (root.getComputedStyle(box).position === 'static') box.style.position = 'relative';
    var tip = root.document.createElement('div');
    tip.style.cssText = 'position:absolute;display:none;pointer-events:none;width:max-content;' +
      'max-width:max(50%,150px);padding:3px 5px;border-radius:3px;font:12px sans-serif;color:#eee;' +
      'background:rgba(0,0,0,.6);left:-10000px;top:0';
    box.appendChild(tip);
    var state = { at: null, record: null, frame: 0, down: null, update: update };

    function local(ev) {
      var r = canvas.getBoundingClientRect();
      return [ev.clientX - r.left, ev.clientY - r.top];
    }

    function update() {
      state.frame = 0;
      var p = state.at;
      var d = p ? pick(p[0], p[1]) : null;
      if (d !== state.record) {
        state.record = d;
        if (d) tip.innerHTML = opts.label(d);
        canvas.style.cursor = d ? 'pointer' : '';
      }
      if (!d) { tip.style.display = 'none'; return; }
      var w = canvas.clientWidth, h = canvas.clientHeight;
      tip.style.left = p[0] + 'px';
      tip.style.top = p[1] + 'px';
      tip.style.transform = 'translate(-' + (p[0] / w * 100) + '%,' + (h > 130 && h - p[1] < 100 ? 'calc(-100% - 6px)' : '21px') + ')';
      tip.style.display = 'inline';
    }

    function later() {
      if (!state.frame) state.frame = root.requestAnimationFrame(update);
    }

    function away() {
      state.at = null;
      later();
    }

    canvas.addEventListener('pointermove', function (ev) {
      // Touch has no hover, and a drag turns the globe.
      if (ev.pointerType === 'touch' || ev.buttons) { away(); return; }
      state.at = local(ev);
      later();
    });
    canvas.addEventListener('pointerleave', away);
    canvas.addEventListener('pointerdown', function (ev) { state.down = local(ev); });
    canvas.addEventListener('pointerup', function (ev) {
      var from = state.down;
      state.down = null;
      if (!from || ev.button !== 0) return;
      var p = local(ev);
      if (Math.abs(p[0] - from[0]) > CLICK_SLOP_PX || Math.abs(p[1] - from[1]) > CLICK_SLOP_PX) return;
      var d = pick(p[0], p[1]);
      if (d) opts.onClick(d);
    });
    return state;
  }

  VT.globeMarkers = globeMarkers;
  var api = { columnMatrix: columnMatrix, dotPosition: dotPosition, placedAt: placedAt, travelDirection: travelDirection,
    markPx: markPx, nearest: nearest, behindGlobe: behindGlobe, PICK_PX: PICK_PX, ORDER: ORDER, ARROW_PX: ARROW_PX };
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
