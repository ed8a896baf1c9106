'use strict';
// The marker layer's placing and picking, against three.js's own object transforms and camera.
const { describe, it, before } = require('node:test');
const assert = require('node:assert');
require('../../../www/js/core.js'); // VT.globePoint
const markers = require('../../../www/js/globe-markers.js');

const R = 100;
let THREE;
before(async () => { THREE = await import('three'); });

// The column as a plain mesh would stand: on the surface, facing the centre, scaled.
function expectedMatrix(d) {
  const phi = (90 - d.lat) * Math.PI / 180, theta = (90 - d.lng) * Math.PI / 180;
  const o = new THREE.Object3D();
  o.position.set(R * Math.sin(phi) * Math.cos(theta), R * Math.cos(phi), R * Math.sin(phi) * Math.sin(theta));
  o.lookAt(new THREE.Vector3(0, 0, 0));
  const r = Math.min(30, (d.size || 0.3) * 0.45) * 2 * Math.PI * R / 360;
  o.scale.set(r, r, Math.max((0.004 + (d.alt || 0)) * R, 0.1));
  o.updateMatrix();
  return o.matrix.elements;
}

// A camera looking at the globe's centre from above lat, lng, and the view the picker needs.
function viewFrom(lat, lng, altitude, w, h) {
  const cam = new THREE.PerspectiveCamera(50, w / h, 0.05, 50000);
  const phi = (90 - lat) * Math.PI / 180, theta = (90 - lng) * Math.PI / 180, d = R * (1 + altitude);
  cam.position.set(d * Math.sin(phi) * Math.cos(theta), d * Math.cos(phi), d * Math.sin(phi) * Math.sin(theta));
  cam.lookAt(0, 0, 0);
  cam.updateMatrixWorld();
  const m = new THREE.Matrix4().multiplyMatrices(cam.projectionMatrix, cam.matrixWorldInverse).elements;
  const focal = h / 2 / Math.tan(25 * Math.PI / 180);
  return { cam, view: { m, cam: cam.position.toArray(), w, h, R, focal } };
}

// A dot layer as the marker layer holds it: positions at the records' heights, px across.
function dotsOf(list, px) {
  const pos = new Float32Array(list.length * 3);
  const shown = new Uint8Array(list.length);
  list.forEach((d, i) => { shown[i] = markers.dotPosition(pos, i * 3, d, R) ? 1 : 0; });
  return { list, pos, px, shown, count: list.length };
}

function layerOf(list) {
  const te = new Float32Array(list.length * 16);
  const shown = new Uint8Array(list.length);
  list.forEach((d, i) => { shown[i] = markers.columnMatrix(te, i * 16, d, R) ? 1 : 0; });
  return { list, te, shown, count: list.length };
}

// CSS pixel position of a point on the globe under the camera.
function screenOf(cam, w, h, lat, lng, alt) {
  const phi = (90 - lat) * Math.PI / 180, theta = (90 - lng) * Math.PI / 180, r = R * (1 + alt);
  const v = new THREE.Vector3(r * Math.sin(phi) * Math.cos(theta), r * Math.cos(phi), r * Math.sin(phi) * Math.sin(theta)).project(cam);
  return [(v.x + 1) * w / 2, (1 - v.y) * h / 2];
}

describe('globe marker layer', () => {
  it('stands each column as a mesh turned to the centre would stand, poles included', () => {
    const cases = [
      { lat: 38, lng: -40 }, { lat: -33.9, lng: 151.2, alt: 0.0659, size: 0.3 },
      { lat: 0, lng: 180, size: 6 }, { lat: 90, lng: 0 }, { lat: -90, lng: 45, alt: 1.1 },
      { lat: 10, lng: 20, size: 100 }, // radius capped at 30 degrees
    ];
    for (const d of cases) {
      const te = new Float32Array(16);
      assert.strictEqual(markers.columnMatrix(te, 0, d, R), true);
      const want = expectedMatrix(d);
      for (let k = 0; k < 16; k++) assert.ok(Math.abs(te[k] - want[k]) < 1e-3, `${JSON.stringify(d)} element ${k}: ${te[k]} vs ${want[k]}`);
    }
  });

  it('writes nothing drawable for a record without a finite position', () => {
    for (const d of [{ lat: NaN, lng: 0 }, { lat: 0, lng: Infinity }, { lat: '12', lng: 3 }, { lat: null, lng: 1 }, { lng: 5 }]) {
      const te = new Float32Array(16).fill(7);
      assert.strictEqual(markers.columnMatrix(te, 0, d, R), false, JSON.stringify(d));
      assert.deepStrictEqual([...te], [...new Array(15).fill(0), 1], JSON.stringify(d));
    }
  });

  it('picks the nearest marker within six pixels of a thin column, only on the near side', () => {
    const w = 1000, h = 800;
    const { cam, view } = viewFrom(0, 0, 1.5, w, h);
    const thin = { lat: 0, lng: 0, size: 0.3, name: 'thin' };
    const near = { lat: 0.5, lng: 0, size: 0.3, name: 'near' };
    const far = { lat: 0, lng: 180, size: 0.3, name: 'far side' };
    const lost = { lat: NaN, lng: 0, name: 'lost' };
    const layers = [layerOf([lost, thin, far]), layerOf([near])];
    const [x, y] = screenOf(cam, w, h, 0, 0, 0.004);
    const [nx, ny] = screenOf(cam, w, h, 0.5, 0, 0.004);
    const cases = [
      [[x, y], 'thin'], [[x + 5, y], 'thin'], [[x, y + 5.5], 'thin'], [[x + 7, y], null],
      // Between two markers the nearer one wins.
      [[nx, ny + 2], 'near'], [[x + (nx - x) * 0.4, y + (ny - y) * 0.4], 'thin'],
    ];
    for (const [[px, py], want] of cases) {
      const got = markers.nearest(layers, view, px, py);
      assert.strictEqual(got ? got.name : null, want, `at ${px.toFixed(1)}, ${py.toFixed(1)}`);
    }
    // The marker on the far side projects onto the globe's centre too, behind it.
    assert.strictEqual(markers.nearest([layerOf([far])], view, x, y), null);
  });

  it('picks a tall column along its whole height, and within its drawn radius when wide', () => {
    const w = 1000, h = 800;
    const { cam, view } = viewFrom(0, -30, 1.5, w, h);
    const sat = { lat: 0, lng: 0, alt: 0.5, name: 'high' };
    const wide = { lat: 0, lng: -60, size: 6, name: 'wide' };
    const layers = [layerOf([sat, wide])];
    const base = screenOf(cam, w, h, 0, 0, 0);
    const top = screenOf(cam, w, h, 0, 0, 0.504);
    const mid = [(base[0] + top[0]) / 2, (base[1] + top[1]) / 2];
    assert.strictEqual(markers.nearest(layers, view, mid[0], mid[1]).name, 'high');
    // The wide marker's radius (2.7 degrees of arc) spans far more than six pixels.
    const edge = screenOf(cam, w, h, 2, -60, 0.004);
    assert.strictEqual(markers.nearest(layers, view, edge[0], edge[1]).name, 'wide');
    const out = screenOf(cam, w, h, 5, -60, 0.004);
    assert.strictEqual(markers.nearest(layers, view, out[0], out[1]), null);
  });

  it('places a dot at the record\'s height, where the globe puts that height, and nothing for a lost record', () => {
    for (const d of [{ lat: 38, lng: -40, alt: 0.74 }, { lat: -51.6, lng: 170, alt: 0.066 }, { lat: 90, lng: 0, alt: 1.1 }, { lat: 0, lng: 180 }]) {
      const pos = new Float32Array(3);
      assert.strictEqual(markers.dotPosition(pos, 0, d, R), true);
      const phi = (90 - d.lat) * Math.PI / 180, theta = (90 - d.lng) * Math.PI / 180, r = R * (1 + (d.alt || 0));
      const want = [r * Math.sin(phi) * Math.cos(theta), r * Math.cos(phi), r * Math.sin(phi) * Math.sin(theta)];
      for (let k = 0; k < 3; k++) assert.ok(Math.abs(pos[k] - want[k]) < 1e-3, `${JSON.stringify(d)} axis ${k}`);
    }
    for (const d of [{ lat: NaN, lng: 0, alt: 0.5 }, { lat: 0, lng: Infinity }, { lat: '12', lng: 3 }]) {
      const pos = new Float32Array(3).fill(7);
      assert.strictEqual(markers.dotPosition(pos, 0, d, R), false, JSON.stringify(d));
      assert.deepStrictEqual([...pos], [0, 0, 0], JSON.stringify(d));
    }
  });

  it('picks the nearest dot within its drawn radius or six pixels, high satellites before the ground behind them', () => {
    const w = 1000, h = 800;
    const { cam, view } = viewFrom(0, 20, 2, w, h);
    const gps = { lat: 0, lng: 0, alt: 0.74, name: 'gps' };
    const low = { lat: 3, lng: 0, alt: 0.066, name: 'low' };
    const hidden = { lat: 0, lng: 180, alt: 0.066, name: 'behind the globe' };
    const ground = { lat: 0, lng: 0, name: 'ground' };
    const layers = [dotsOf([gps, low, hidden, { lat: NaN, lng: 0, name: 'lost' }], 6), layerOf([ground])];
    const [gx, gy] = screenOf(cam, w, h, 0, 0, 0.74);
    const [lx, ly] = screenOf(cam, w, h, 3, 0, 0.066);
    const [fx, fy] = screenOf(cam, w, h, 0, 0, 0.004);
    const cases = [
      [[gx, gy], 'gps'], [[gx + 5.5, gy], 'gps'], [[gx, gy - 7], null],
      [[lx, ly + 2], 'low'], [[fx, fy], 'ground'],
    ];
    for (const [[px, py], want] of cases) {
      const got = markers.nearest(layers, view, px, py);
      assert.strictEqual(got ? got.name : null, want, `at ${px.toFixed(1)}, ${py.toFixed(1)}`);
    }
    // A large dot is hit across its drawn radius.
    assert.strictEqual(markers.nearest([dotsOf([gps], 22)], view, gx + 10, gy).name, 'gps');
    // The dot behind the globe projects onto the disc, and is not picked there.
    const [hx, hy] = screenOf(cam, w, h, 0, 180, 0.066);
    assert.strictEqual(markers.nearest([dotsOf([hidden], 6)], view, hx, hy), null);
  });
});

describe('globe marks of aircraft and quakes', () => {
  require('../../../www/js/core.js'); // the dot rule both views share
  const R = 100;
  // At latitude 0, longitude 0 the globe's surface faces +z: north is +y, east +x.
  const cases = [
    ['north', 0, [0, 1, 0]], ['east', 90, [1, 0, 0]], ['south', 180, [0, -1, 0]], ['west', 270, [-1, 0, 0]],
    ['north-east', 45, [Math.SQRT1_2, Math.SQRT1_2, 0]],
  ];
  for (const [label, track, want] of cases) {
    it(`an aircraft heading ${label} points that way along the surface`, () => {
      const dir = new Float32Array(3);
      assert.strictEqual(markers.travelDirection(dir, 0, { lat: 0, lng: 0, track }, R), true);
      const len = Math.hypot(...dir);
      [...dir].forEach((v, i) => assert.ok(Math.abs(v / len - want[i]) < 1e-6, `${label}: ${[...dir]}`));
    });
  }
  it('has no direction without a track or a place', () => {
    for (const d of [{ lat: 0, lng: 0 }, { lat: 0, lng: 0, track: NaN }, { lat: NaN, lng: 0, track: 10 }]) {
      const dir = new Float32Array([9, 9, 9]);
      assert.strictEqual(markers.travelDirection(dir, 0, d, R), false);
      assert.deepStrictEqual([...dir], [0, 0, 0]);
    }
  });
  it('sizes quakes by magnitude as the flat map does, arrows alike, satellites by their layer', () => {
    const cases = [
      [{ size: 2 }, 'dot', 6, 2 * globalThis.VT.dotRadius(2, 1)],
      [{ size: 0.25 }, 'dot', 6, 3.2],
      [{ size: 0.35, track: 10 }, 'arrow', 6, markers.ARROW_PX],
      [{ size: 0.35 }, 'arrow', 6, 3.5],
      [{ size: 2 }, null, 10, 10],
    ];
    for (const [d, look, px, want] of cases) assert.ok(Math.abs(markers.markPx(d, look, px) - want) < 1e-9, JSON.stringify([d, look]));
  });
});
