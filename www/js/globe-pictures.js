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

  // The sphere of a raster layer at stacking index i: the layer's whole-Earth canvas as an
  // unlit see-through texture, mapped as the globe's surface is (left edge at 180° W, top at
  // 90° N), drawn over the ground and under the markers.
  function pictureSphere(THREE, R, canvas, opacity, i) {
    var tex = new THREE.CanvasTexture(canvas);
    tex.colorSpace = THREE.SRGBColorSpace;
    tex.anisotropy = 4;
    var geo = new THREE.SphereGeometry(R, SEGMENTS[0], SEGMENTS[1]);
    var mat = new THREE.MeshBasicMaterial({ map: tex, transparent: true, opacity: opacity, depthWrite: false });
    mat.onBeforeCompile = function (shader) { liftShader(shader, LIFT_R * R); };
    mat.customProgramCacheKey = function () { return 'ground-picture'; };
    var mesh = new THREE.Mesh(geo, mat);
    mesh.rotation.y = -Math.PI / 2;
    mesh.renderOrder = 10 + i;
    return mesh;
  }

  // Release a sphere's geometry, texture and material.
  function disposeSphere(mesh) {
    mesh.geometry.dispose();
    if (mesh.material.map) mesh.material.map.dispose();
    mesh.material.dispose();
  }

  VT.pictureSphere = pictureSphere;
  VT.disposeSphere = disposeSphere;
})(typeof window !== 'undefined' ? window : globalThis);
