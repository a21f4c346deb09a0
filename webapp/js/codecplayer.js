// A low-latency player of the device page's H.264 stream through WebCodecs, for engines that have
// VideoDecoder. It takes the same fragmented MP4 as Kavio.MsePlayer: each track starts with
// start(codec) and its init segment, whose avcC configures a decoder tuned for latency; each
// fragment's picture (length-prefixed NAL units, as the avcC says) is decoded at once, and each
// decoded frame is drawn on the canvas as it comes out and closed: no media clock, and no frame
// waits for another. Pictures that come before a track's key frame are dropped.
//
// Failures call the owner back. reset(why) means this track is lost (a fragment it cannot read, a
// decode error after the track showed pictures, a decoder that falls behind): onReset(why), and
// the owner asks for a new track. fail(why) means this engine's decoder does not play the stream
// (the configuration is refused, or a track fails before it showed a picture): onFail(why), and
// the owner turns to another way of showing the screen. Runs on the page's main thread.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});

  // Pictures waiting in the decoder above which the track is given up and started anew.
  var kMaxQueued = 30;

  function CodecPlayer(canvas, onFrame, onReset, onFail) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.onFrame = onFrame;
    this.onReset = onReset;
    this.onFail = onFail;
    this.decoder = null;
    this.codec = '';
    this.timescale = 1000;
    this.waitingForKey = true;
    this.trackFrames = 0; // frames drawn of the current track
    this.failed = false;
    this.resets = 0;
    this.appended = 0;
    this.frames = 0;
  }

  CodecPlayer.isSupported = function () {
    return typeof window.VideoDecoder === 'function' && typeof window.EncodedVideoChunk === 'function';
  };

  // A new track of `codec`: the next append() is its init segment.
  CodecPlayer.prototype.start = function (codec) {
    this.close();
    this.codec = codec;
  };

  CodecPlayer.prototype.close = function () {
    var decoder = this.decoder;
    this.decoder = null;
    this.codec = '';
    this.waitingForKey = true;
    this.trackFrames = 0;
    if (decoder && decoder.state !== 'closed') {
      try {
        decoder.close();
      } catch (e) {
        // Closed by its own error in the meantime.
      }
    }
  };

  // One segment (an ArrayBuffer) of the current track.
  CodecPlayer.prototype.append = function (data) {
    if (this.failed || !this.codec) {
      return;
    }
    var bytes = new Uint8Array(data);
    this.appended += 1;
    if (Kavio.mp4.isInit(bytes)) {
      this.configure(bytes);
      return;
    }
    if (!this.decoder) {
      return;
    }
    var info = Kavio.mp4.describe(bytes, this.timescale);
    if (!info || !info.data || !info.data.length) {
      this.reset('unreadable fragment');
      return;
    }
    if (this.waitingForKey && !info.key) {
      return;
    }
    if (this.decoder.decodeQueueSize > kMaxQueued) {
      this.reset('decoder behind');
      return;
    }
    this.waitingForKey = false;
    try {
      this.decoder.decode(new EncodedVideoChunk({ type: info.key ? 'key' : 'delta', timestamp: Math.round(info.time * 1e6), data: info.data }));
    } catch (e) {
      this.lost('decode: ' + e.name);
    }
  };

  CodecPlayer.prototype.configure = function (bytes) {
    var self = this;
    var description = Kavio.mp4.avcConfigOf(bytes);
    if (!description) {
      this.reset('init segment without avcC');
      return;
    }
    this.timescale = Kavio.mp4.timescaleOf(bytes);
    if (this.decoder) {
      this.close();
    }
    var decoder = null;
    try {
      decoder = new VideoDecoder({
        output: function (frame) {
          self.draw(decoder, frame);
        },
        error: function (error) {
          if (self.decoder === decoder) {
            self.lost('decoder: ' + (error && error.name ? error.name : 'error') + (error && error.message ? ' ' + error.message : ''));
          }
        },
      });
      decoder.configure({ codec: this.codec, description: description, optimizeForLatency: true });
    } catch (e) {
      this.fail('configure: ' + e.name);
      return;
    }
    this.decoder = decoder;
  };

  CodecPlayer.prototype.draw = function (decoder, frame) {
    if (decoder !== this.decoder) {
      frame.close();
      return;
    }
    var width = frame.displayWidth;
    var height = frame.displayHeight;
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    this.context.drawImage(frame, 0, 0, width, height);
    frame.close();
    this.trackFrames += 1;
    this.frames += 1;
    if (this.onFrame) {
      this.onFrame(width, height);
    }
  };

  // The decoder gave up on the track: a track that showed pictures is started anew, one that never
  // did means this decoder does not play the stream.
  CodecPlayer.prototype.lost = function (why) {
    if (this.trackFrames > 0) {
      this.reset(why);
    } else {
      this.fail(why);
    }
  };

  CodecPlayer.prototype.reset = function (why) {
    this.resets += 1;
    this.close();
    if (this.onReset) {
      this.onReset(why);
    }
  };

  CodecPlayer.prototype.fail = function (why) {
    this.failed = true;
    this.close();
    if (this.onFail) {
      this.onFail(why);
    }
  };

  Kavio.CodecPlayer = CodecPlayer;
})();
