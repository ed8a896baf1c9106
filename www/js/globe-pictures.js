// Picture spheres of the globe's raster layers, laid on the ground: every sphere has the
// globe's own radius, so a picture stands exactly over the base imagery from any angle and
// at any zoom. To win the depth test against the ground under it, each vertex is moved
// towards the camera along its line of sight, which leaves its place on screen unchanged;
// things standing higher (an orbit path) still hide it. The spheres write no depth, so
// they stack by render order alone.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var SEGMENTS = [160, 80];
  // Depth lift in globe radii, plus a share of the distance to the camera that keeps ahead
  // of the depth buffer's coarser steps far away; never more than half the way.
  var LIFT_R = 0.003;
  var LIFT_SHARE = 0.002;

  function liftShader(shader, lift) {
    shader.uniforms.groundLift = { value: lift };
    shader.vertexShader = shader.vertexShader
      .replace('#include <common>', '#include <common>\nuniform float groundLift;')
      .replace('#include <project_vertex>', '#include <project_vertex>\n' +
        '  float sightLen = length(mvPosition.xyz);\n' +
        '  mvPosition.xyz *= 1.0 - min(0.5, groundLift / sightLen + ' + LIFT_SHARE.toFixed(6) + ');\n' +
        '  gl_Position = projectionMatrix * mvPosition;');
  }

  // The kept frames of the clock's steps (core.js) go to the GPU at half the overlay canvas's
  // side (2048 × 1024, 1024 × 512 on phones), or less when a frame asks (its `side`), with
  // mipmaps made once when a frame first goes up: in software rendering a 4096 × 2048
  // picture with its mipmaps takes several times as long to send as a render of the scene,
  // and two hours of such frames four times the memory, where the globe's start view shows
  // about 1200 pixels around the Equator. A live picture goes as it is, at full size.
  function textureSize(picture, EW) {
    if (!picture.draw) return [picture.width, picture.height];
    var w = Math.min(EW >> 1, picture.side || EW);
    return [w, w >> 1];
  }

  // Bytes a texture of w × h takes on the GPU with its mipmaps (a third more).
  function textureBytes(w, h) { return Math.round(w * h * 4 * 4 / 3); }

  // The texture of a picture: a kept frame drawn at its texture size, or an overlay canvas.
  // A canvas drawn here for the texture is shrunk once it is on the GPU: three.js sends a
  // texture again only when told to.
  function pictureTexture(THREE, picture, EW) {
    var size = textureSize(picture, EW), canvas = picture.draw ? picture.draw(size[0], size[1]) : picture;
    var tex = new THREE.CanvasTexture(canvas);
    tex.colorSpace = THREE.SRGBColorSpace;
    tex.anisotropy = 4;
    tex.userData.size = size;
    tex.userData.bytes = textureBytes(size[0], size[1]);
    if (picture.draw) tex.onUpdate = function () { canvas.width = 1; canvas.height = 1; };
    return tex;
  }

  // The sphere of a raster layer at stacking index i: a texture (pictureTexture) as an unlit
  // see-through map, mapped as the globe's surface is (left edge at 180° W, top at 90° N),
  // drawn over the ground and under the markers. A step of the clock swaps its map.
  function pictureSphere(THREE, R, tex, opacity, i) {
    var geo = new THREE.SphereGeometry(R, SEGMENTS[0], SEGMENTS[1]);
    var mat = new THREE.MeshBasicMaterial({ map: tex, transparent: true, opacity: opacity, depthWrite: false });
    mat.onBeforeCompile = function (shader) { liftShader(shader, LIFT_R * R); };
    mat.customProgramCacheKey = function () { return 'ground-picture'; };
    var mesh = new THREE.Mesh(geo, mat);
    mesh.rotation.y = -Math.PI / 2;
    mesh.renderOrder = 10 + i;
    return mesh;
  }

  // Release a sphere's geometry and material (its texture is the view's to release).
  function disposeSphere(mesh) {
    mesh.geometry.dispose();
    mesh.material.dispose();
  }

  VT.pictureSphere = pictureSphere;
  VT.pictureTexture = pictureTexture;
  VT.disposeSphere = disposeSphere;
})(typeof window !== 'undefined' ? window : globalThis);
