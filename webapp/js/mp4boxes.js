// Reading the boxes of the web stream's fragmented MP4 (init segments and one-picture fragments),
// for the device page's players.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});

  function u32(bytes, at) {
    return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
  }

  // The box of `type` among the boxes in bytes[start, end), as {start, end} of its contents, or null.
  function findBox(bytes, start, end, type) {
    var at = start;
    while (at + 8 <= end) {
      var size = u32(bytes, at);
      if (size < 8 || at + size > end) {
        return null;
      }
      var name = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
      if (name === type) {
        return { start: at + 8, end: at + size };
      }
      at += size;
    }
    return null;
  }

  // The box at the end of a path of nested box types (['moov', 'trak', ...]), or null.
  function findPath(bytes, path) {
    var box = { start: 0, end: bytes.length };
    for (var i = 0; box && i < path.length; ++i) {
      box = findBox(bytes, box.start, box.end, path[i]);
    }
    return box;
  }

  function isInit(bytes) {
    return !!findBox(bytes, 0, bytes.length, 'ftyp');
  }

  // What a player needs of a fragment: {time, key, data} (seconds of its decode time, whether it
  // starts with a key frame, the mdat's contents: the picture's NAL units, each after its 4-byte
  // length), or null for anything else.
  function describe(bytes, timescale) {
    var moof = findBox(bytes, 0, bytes.length, 'moof');
    var traf = moof && findBox(bytes, moof.start, moof.end, 'traf');
    var tfdt = traf && findBox(bytes, traf.start, traf.end, 'tfdt');
    var trun = traf && findBox(bytes, traf.start, traf.end, 'trun');
    if (!tfdt || !trun || trun.end - trun.start < 8 || tfdt.end - tfdt.start < 8) {
      return null;
    }
    var time = bytes[tfdt.start] === 1 ? u32(bytes, tfdt.start + 4) * 4294967296 + u32(bytes, tfdt.start + 8) : u32(bytes, tfdt.start + 4);
    // trun: flags, sample count, [data offset], [first sample's flags], then the first sample's
    // [duration], [size], [flags]; a sample is a key frame when its "non-sync" bit is clear.
    var flags = u32(bytes, trun.start) & 0xffffff;
    var at = trun.start + 8 + (flags & 0x1 ? 4 : 0);
    if (!(flags & 0x4)) {
      at = flags & 0x400 ? at + (flags & 0x100 ? 4 : 0) + (flags & 0x200 ? 4 : 0) : -1;
    }
    var key = at >= 0 && at + 2 <= trun.end && (bytes[at + 1] & 0x01) === 0;
    var mdat = findBox(bytes, moof.end, bytes.length, 'mdat');
    return { time: time / (timescale || 1000), key: key, data: mdat ? bytes.subarray(mdat.start, mdat.end) : null };
  }

  // The timescale of an init segment's first track (moov/trak/mdia/mdhd), 1000 when not found.
  function timescaleOf(bytes) {
    var mdhd = findPath(bytes, ['moov', 'trak', 'mdia', 'mdhd']);
    if (!mdhd) {
      return 1000;
    }
    return u32(bytes, mdhd.start + (bytes[mdhd.start] === 1 ? 20 : 12)) || 1000;
  }

  // The contents of an init segment's avcC box (the decoder configuration record with the SPS and
  // PPS), or null.
  function avcConfigOf(bytes) {
    var stsd = findPath(bytes, ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stsd']);
    // stsd: version and flags, entry count, then the sample entries.
    var avc1 = stsd && findBox(bytes, stsd.start + 8, stsd.end, 'avc1');
    // A visual sample entry's own fields take 78 bytes before its child boxes.
    var avcC = avc1 && findBox(bytes, avc1.start + 78, avc1.end, 'avcC');
    return avcC ? bytes.slice(avcC.start, avcC.end) : null;
  }

  Kavio.mp4 = { isInit: isInit, describe: describe, timescaleOf: timescaleOf, avcConfigOf: avcConfigOf };
})();
