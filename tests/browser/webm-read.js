// A WebM file read back far enough to check a recording: its video track's codec
// and size, and every video frame with its time in milliseconds and whether it is
// a key frame. Master elements are stepped into, with a known size or not (a
// recorder writes the segment and its clusters with an unknown size); any other
// element is read whole.
// (Only the parts a check needs: no lacing, no second video track.)
'use strict';

const MASTERS = new Set([0x18538067 /* Segment */, 0x1654ae6b /* Tracks */, 0xae /* TrackEntry */,
  0xe0 /* Video */, 0x1549a966 /* Info */, 0x1f43b675 /* Cluster */, 0xa0 /* BlockGroup */]);

// A variable-length number at i: its value (marker bit kept for ids) and length.
function vint(buf, i, keepMarker) {
  const first = buf[i];
  let len = 1;
  while (len <= 8 && !(first & (0x80 >> (len - 1)))) len++;
  if (len > 8) throw new Error(`bad variable-length number at ${i}`);
  let v = keepMarker ? first : first & (0xff >> len);
  let unknown = v === (0xff >> len);
  for (let k = 1; k < len; k++) {
    v = v * 256 + buf[i + k];
    if (buf[i + k] !== 0xff) unknown = false;
  }
  return { value: v, len, unknown: !keepMarker && unknown };
}

function uint(buf, i, n) { let v = 0; for (let k = 0; k < n; k++) v = v * 256 + buf[i + k]; return v; }

function readWebm(bytes) {
  const buf = Buffer.from(bytes);
  const out = { codec: null, width: null, height: null, scaleNs: 1000000, frames: [] };
  let cluster = 0, track = null, videoTrack = null;
  const tracks = [];
  for (let i = 0; i < buf.length;) {
    const id = vint(buf, i, true);
    const size = vint(buf, i + id.len, false);
    const at = i + id.len + size.len;
    if (MASTERS.has(id.value)) {
      if (id.value === 0xae) tracks.push(track = {});
      i = at;
      continue;
    }
    if (size.unknown) throw new Error(`element ${id.value.toString(16)} of unknown size at ${i}`);
    const end = at + size.value;
    switch (id.value) {
      case 0x2ad7b1: out.scaleNs = uint(buf, at, size.value); break;
      case 0xd7: track.number = uint(buf, at, size.value); break;
      case 0x83: track.type = uint(buf, at, size.value); break;
      case 0x86: track.codec = buf.toString('latin1', at, end); break;
      case 0xb0: track.width = uint(buf, at, size.value); break;
      case 0xba: track.height = uint(buf, at, size.value); break;
      case 0xe7: cluster = uint(buf, at, size.value); break;
      case 0xa3: case 0xa1: {
        videoTrack = videoTrack || tracks.find((t) => t.type === 1 || t.width) || tracks[0];
        const tn = vint(buf, at, false);
        if (videoTrack && tn.value === videoTrack.number) {
          const rel = buf.readInt16BE(at + tn.len);
          const flags = buf[at + tn.len + 2];
          // A block in a group is a key frame unless the group names a block it refers to.
          out.frames.push({ ms: (cluster + rel) * out.scaleNs / 1e6, key: id.value === 0xa3 ? !!(flags & 0x80) : true,
            data: buf.subarray(at + tn.len + 3, end) });
        }
        break;
      }
      case 0xfb: if (out.frames.length) out.frames[out.frames.length - 1].key = false; break;
      default: break;
    }
    i = end;
  }
  const v = videoTrack || tracks.find((t) => t.width) || {};
  out.codec = v.codec || null;
  out.width = v.width || null;
  out.height = v.height || null;
  return out;
}

module.exports = { readWebm };
