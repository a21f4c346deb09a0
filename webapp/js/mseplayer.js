// A low-latency player of fragmented MP4 through Media Source Extensions, for the device page's
// H.264 stream. Each track starts with start(codec) and its init segment; then every fragment is
// appended in order, one append in flight, from a small queue. The video is kept at the live edge:
// each picture is placed (timestampOffset) at the video's current time as it is appended, so it
// shows as soon as it is decoded, whatever the time between pictures. A picture lasts long in the
// track (a second), so the video's clock stays inside the newest picture and stops at its end
// when no new one comes; the next is then placed where the clock stopped. The buffer is kept
// short: media older than the last key frame before the playing position, and more than
// kKeepSeconds old, is removed. A failed append, a full buffer or a decode error resets the
// player: onReset() is called, and the owner asks for a new track (start() again with a fresh init
// segment).
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});

  var kKeepSeconds = 3;
  // Fragments waiting to be appended above which the player gives up and starts anew.
  var kMaxQueued = 120;
  // Least distance of two pictures in the track, seconds.
  var kMinStep = 0.001;

  function MsePlayer(video, onReset) {
    var self = this;
    this.video = video;
    this.onReset = onReset;
    this.source = null;
    this.buffer = null;
    this.queue = [];
    this.timescale = 1000;
    this.keyTimes = [];
    this.lastStart = -1;
    this.resets = 0;
    this.appended = 0;
    // A picture the decoder cannot take ends the media source.
    video.addEventListener('error', function () {
      if (self.source && video.error) {
        self.reset('video error ' + video.error.code);
      }
    });
  }

  MsePlayer.isSupported = function (codec) {
    return !!(window.MediaSource && MediaSource.isTypeSupported('video/mp4; codecs="' + codec + '"'));
  };

  // A new track of `codec`: a fresh MediaSource; its init segment is the next append().
  MsePlayer.prototype.start = function (codec) {
    var self = this;
    this.close();
    var source = new MediaSource();
    this.source = source;
    source.addEventListener('sourceopen', function () {
      if (self.source !== source) {
        return;
      }
      try {
        self.buffer = source.addSourceBuffer('video/mp4; codecs="' + codec + '"');
      } catch (e) {
        self.reset('addSourceBuffer: ' + e.name);
        return;
      }
      self.buffer.mode = 'segments';
      self.buffer.addEventListener('updateend', function () {
        self.afterAppend();
        self.pump();
      });
      self.buffer.addEventListener('error', function () {
        self.reset('append failed');
      });
      self.pump();
    });
    this.video.src = URL.createObjectURL(source);
  };

  MsePlayer.prototype.close = function () {
    if (this.video.src) {
      URL.revokeObjectURL(this.video.src);
    }
    this.source = null;
    this.buffer = null;
    this.queue = [];
    this.keyTimes = [];
    this.lastStart = -1;
  };

  // One segment (an ArrayBuffer) of the current track.
  MsePlayer.prototype.append = function (data) {
    if (!this.source) {
      return;
    }
    var bytes = new Uint8Array(data);
    if (Kavio.mp4.isInit(bytes)) {
      this.timescale = Kavio.mp4.timescaleOf(bytes);
    }
    this.queue.push(bytes);
    if (this.queue.length > kMaxQueued) {
      this.reset('queue full');
      return;
    }
    this.pump();
  };

  MsePlayer.prototype.pump = function () {
    var buffer = this.buffer;
    if (!buffer || buffer.updating || !this.queue.length) {
      return;
    }
    if (this.source.readyState !== 'open') {
      this.reset('media source ' + this.source.readyState);
      return;
    }
    if (this.trim()) {
      return;
    }
    var bytes = this.queue.shift();
    var info = Kavio.mp4.isInit(bytes) ? { init: true } : Kavio.mp4.describe(bytes, this.timescale);
    try {
      if (info && !info.init) {
        var start = Math.max(this.video.currentTime, this.lastStart + kMinStep);
        buffer.timestampOffset = start - info.time;
        this.lastStart = start;
        if (info.key) {
          this.keyTimes.push(start);
        }
      }
      buffer.appendBuffer(bytes);
      this.appended += 1;
    } catch (e) {
      this.reset(e.name === 'QuotaExceededError' ? 'buffer full' : 'append: ' + e.name);
    }
  };

  // Starts removing old media when there is some to remove; true when a removal is under way.
  MsePlayer.prototype.trim = function () {
    var buffered = this.buffer.buffered;
    if (!buffered.length) {
      return false;
    }
    var now = this.video.currentTime;
    var start = buffered.start(0);
    // Only up to a key frame: what follows a removed key frame goes with it.
    var until = 0;
    for (var i = 0; i < this.keyTimes.length; ++i) {
      if (this.keyTimes[i] <= now - kKeepSeconds) {
        until = this.keyTimes[i];
      }
    }
    this.keyTimes = this.keyTimes.filter(function (time) {
      return time >= until;
    });
    if (until - start < 0.5) {
      return false;
    }
    this.buffer.remove(start, until);
    return true;
  };

  MsePlayer.prototype.afterAppend = function () {
    var video = this.video;
    var buffered = this.buffer ? this.buffer.buffered : null;
    if (!buffered || !buffered.length) {
      return;
    }
    var start = buffered.start(buffered.length - 1);
    if (video.currentTime < start) {
      video.currentTime = start;
    }
    if (video.paused) {
      var playing = video.play();
      if (playing && playing.catch) {
        playing.catch(function () {});
      }
    }
  };

  MsePlayer.prototype.reset = function (why) {
    this.resets += 1;
    this.close();
    this.video.removeAttribute('src');
    this.video.load();
    if (this.onReset) {
      this.onReset(why);
    }
  };

  Kavio.MsePlayer = MsePlayer;
})();
