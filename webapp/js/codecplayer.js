// A low-latency player of the device page's H.264 stream through WebCodecs, for engines that have
// VideoDecoder. It takes the same fragmented MP4 as Kavio.MsePlayer: each track starts with
// start(codec) and its init segment, whose avcC configures a decoder tuned for latency; each
// fragment's picture (length-prefixed NAL units, as the avcC says) is decoded at once, and each
// decoded frame is shown as it comes out: no media clock, and no frame waits for another.
// Pictures that come before a track's key frame are dropped.
//
// The screen is a <video> fed by a MediaStreamTrackGenerator where the engine has one
// (presentsInVideo()): the engine's compositor takes each frame as it is, so the page's thread
// only hands it over (drawing a frame on a canvas converts the whole picture there first: about
// 9 ms a picture on the engine of Qt 6 in software). One frame at most waits for the generator;
// a frame that comes while one waits is closed unshown. Elsewhere the screen is a canvas, and each
// frame is drawn on it and closed.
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

  // `screen` is a <video> when presentsInVideo(), else a <canvas>.
  function CodecPlayer(screen, onFrame, onReset, onFail) {
    this.screen = screen;
    this.context = screen.tagName === 'CANVAS' ? screen.getContext('2d') : null;
    this.generator = null;
    this.writer = null;
    this.writing = false;
    this.onFrame = onFrame;
    this.onReset = onReset;
    this.onFail = onFail;
    this.decoder = null;
    this.codec = '';
    this.timescale = 1000;
    this.waitingForKey = true;
    this.trackFrames = 0; // frames drawn of the current track
    this.closed = false;
    this.resets = 0;
    this.appended = 0;
    this.frames = 0;
    this.brokenScreen = '';
    if (!this.context) {
      try {
        this.generator = new MediaStreamTrackGenerator({ kind: 'video' });
        this.writer = this.generator.writable.getWriter();
        screen.srcObject = new MediaStream([this.generator]);
      } catch (e) {
        this.brokenScreen = 'video track: ' + e.name;
      }
      var playing = screen.play();
      if (playing && playing.catch) {
        playing.catch(function () {});
      }
    }
  }

  CodecPlayer.isSupported = function () {
    return typeof window.VideoDecoder === 'function' && typeof window.EncodedVideoChunk === 'function';
  };

  // Whether the screen should be a <video> fed by a generated track.
  CodecPlayer.presentsInVideo = function () {
    return typeof window.MediaStreamTrackGenerator === 'function' && typeof window.MediaStream === 'function';
  };

  // A new track of `codec`: the next append() is its init segment.
  CodecPlayer.prototype.start = function (codec) {
    this.endTrack();
    this.codec = codec;
  };

  // Ends the player for good: its decoder and its video track stop; appends are ignored from now on.
  CodecPlayer.prototype.close = function () {
    this.closed = true;
    this.endTrack();
    if (this.generator) {
      this.writer = null;
      this.generator.stop();
      this.generator = null;
    }
  };

  CodecPlayer.prototype.endTrack = function () {
    this.closeDecoder();
    this.codec = '';
    this.waitingForKey = true;
    this.trackFrames = 0;
  };

  CodecPlayer.prototype.closeDecoder = function () {
    var decoder = this.decoder;
    this.decoder = null;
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
    if (this.closed || !this.codec) {
      return;
    }
    if (this.brokenScreen) {
      this.fail(this.brokenScreen);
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
    this.closeDecoder();
    this.waitingForKey = true;
    this.trackFrames = 0;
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
      if (decoder && decoder.state !== 'closed') {
        decoder.close();
      }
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
    if (this.writer) {
      if (this.writing) {
        frame.close();
        return;
      }
      this.present(frame);
    } else {
      if (this.screen.width !== width || this.screen.height !== height) {
        this.screen.width = width;
        this.screen.height = height;
      }
      this.context.drawImage(frame, 0, 0, width, height);
      frame.close();
    }
    this.trackFrames += 1;
    this.frames += 1;
    if (this.onFrame) {
      this.onFrame(width, height);
    }
  };

  // Hands frame to the generated track, which takes it over (and closes it).
  CodecPlayer.prototype.present = function (frame) {
    var self = this;
    var writer = this.writer;
    this.writing = true;
    writer.write(frame).then(function () {
      self.writing = false;
    }, function (error) {
      self.writing = false;
      if (self.writer === writer) {
        self.fail('video track: ' + (error && error.name ? error.name : 'error'));
      }
    });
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
    this.endTrack();
    if (this.onReset) {
      this.onReset(why);
    }
  };

  CodecPlayer.prototype.fail = function (why) {
    this.close();
    if (this.onFail) {
      this.onFail(why);
    }
  };

  Kavio.CodecPlayer = CodecPlayer;
})();
