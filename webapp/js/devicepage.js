// The device page (#/deviceWin/?deviceId=..&serviceId=..&...), shown by the client's web device
// window. It applies for the device at the service and streams its screen from the service's web
// stream, shown one of three ways ("paths"): the device's H.264 (as fragmented MP4) decoded with
// WebCodecs and shown as each picture is decoded, where the engine has VideoDecoder; else JPEG
// pictures (one in flight at a time) drawn on a canvas; else the H.264 played in a <video> through
// Media Source Extensions. A path that fails (its decoder refuses the stream) gives way to the
// next that the engine has, with a log line, so the screen never stays blank. The screen's mouse
// input goes back as touches, keys and typed text. The screen turns with the device. Its title
// bar moves, minimises, maximises and closes the window through the bridge; the screenshot button
// saves the current picture where the user chooses (getSavePath).
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;

  // Linux input-event key codes of the keys that are not text.
  var KEY_CODES = {
    Enter: 28,
    Backspace: 14,
    Tab: 15,
    Delete: 111,
    Escape: 158, // the phone's back key
    ArrowUp: 103,
    ArrowDown: 108,
    ArrowLeft: 105,
    ArrowRight: 106,
    PageUp: 104,
    PageDown: 109,
  };

  // The codec the H.264 stream is checked with before connecting: constrained baseline, level 3.1,
  // what the devices send; each track's own codec is checked again when it starts.
  var kProbeCodec = 'avc1.42c01f';

  // The ways of showing the screen, in the order they are tried where the engine has them, and the
  // stream each asks the web stream for. Without WebCodecs, JPEG comes before Media Source
  // Extensions: in the engine of Qt 5 the window shows a press about 6 ms sooner that way (p50 and
  // p99), as its media pipeline holds each H.264 picture for a frame or two of its own clock.
  var PATHS = ['webcodecs', 'jpeg', 'mse'];
  var STREAM_OF = { webcodecs: 'h264', mse: 'h264', jpeg: 'jpeg' };

  // What tests and benchmarks read: the path showing the screen, the stream it plays ('h264' or
  // 'jpeg'), pictures painted, the picture's size and turn, fragments appended, player resets, the
  // paths given up, the stream's state, its last error.
  var stats = { path: '', video: '', frames: 0, width: 0, height: 0, rotation: 0, fragments: 0, resets: 0, fallbacks: 0, state: 'idle', error: '' };
  var socket = null;
  var link = null; // {url, session} of the web stream, once known
  var view = null; // the <canvas> (JPEG, WebCodecs) or <video> (Media Source Extensions, WebCodecs) showing the screen
  var stage = null;
  var player = null; // a Kavio.CodecPlayer or Kavio.MsePlayer; null for JPEG
  var status = null;
  var pointerDown = false;
  var paths = []; // the paths left to try, the current one first

  function t(key, vars) {
    return Kavio.i18n.t(key, vars);
  }

  function params() {
    var hash = window.location.hash || '';
    var index = hash.indexOf('?');
    return new URLSearchParams(index >= 0 ? hash.slice(index + 1) : '');
  }

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify(message));
    }
  }

  function showStatus(text) {
    status.textContent = text;
    status.hidden = !text;
  }

  function fail(text) {
    stats.state = 'failed';
    stats.error = text;
    showStatus(text);
  }

  // The session values of the apply reply ({padCode, serviceId, resultInfo: {sessionId, userId, ...}}),
  // or null.
  function sessionOf(data) {
    var info = data && typeof data === 'object' && data.resultInfo && typeof data.resultInfo === 'object' ? data.resultInfo : {};
    if (!info.padCode || !info.sessionId) {
      return null;
    }
    return { padCode: String(info.padCode), sessionId: String(info.sessionId), userId: String(info.userId || '') };
  }

  function hasPath(path) {
    if (path === 'webcodecs') {
      return Kavio.CodecPlayer.isSupported();
    }
    if (path === 'mse') {
      return Kavio.MsePlayer.isSupported(kProbeCodec);
    }
    return path === 'jpeg';
  }

  // The paths this engine has, in PATHS order. The local-storage setting "devicePageVideo" (a path's
  // name) puts that path first where the engine has it (tests and benchmarks of each path).
  function choosePaths() {
    var wanted = '';
    try {
      wanted = window.localStorage.getItem('devicePageVideo') || '';
    } catch (e) {
      wanted = '';
    }
    var order = PATHS.filter(hasPath);
    if (order.indexOf(wanted) > 0) {
      order.splice(order.indexOf(wanted), 1);
      order.unshift(wanted);
    }
    return order;
  }

  function connect(serviceId) {
    stats.state = 'connecting';
    showStatus(t('devicePage.connecting'));
    var session = null;
    Kavio.api.applyDevice(serviceId).then(function (info) {
      session = sessionOf(info);
      if (!session) {
        throw new Kavio.api.ApiError('format', 0, t('error.format'));
      }
      return Kavio.api.webStream(serviceId);
    }).then(function (data) {
      var url = data && typeof data === 'object' ? String(data.url || '') : '';
      if (!/^wss?:\/\//.test(url)) {
        throw new Kavio.api.ApiError('format', 0, t('error.format'));
      }
      link = { url: url, session: session };
      openSocket();
    }).catch(function (error) {
      Kavio.bridge.log('device page: ' + error.kind + ' ' + error.code);
      fail(error.message || t('devicePage.failed'));
    });
  }

  function openSocket() {
    var session = link.session;
    var own = new WebSocket(link.url);
    socket = own;
    own.binaryType = stats.video === 'h264' ? 'arraybuffer' : 'blob';
    own.onopen = function () {
      own.send(JSON.stringify({ type: 'login', padCode: session.padCode, sessionId: session.sessionId, userId: session.userId, video: stats.video }));
    };
    own.onmessage = function (event) {
      if (socket !== own) {
        return;
      }
      if (typeof event.data === 'string') {
        onControl(event.data);
      } else if (player) {
        player.append(event.data);
        stats.fragments = player.appended;
      } else {
        paint(event.data);
      }
    };
    own.onclose = function () {
      if (socket !== own) {
        return;
      }
      socket = null;
      if (stats.state !== 'failed') {
        fail(t('devicePage.ended'));
      }
    };
  }

  // The current path cannot show this stream: the next path the engine has takes over, on the same
  // connection when it plays the same stream (a new track is asked for), else on a new one.
  function fallBack(why) {
    var from = paths.shift();
    var to = paths[0];
    Kavio.bridge.log('device page: ' + from + ' cannot show the screen (' + why + ')' + (to ? '; showing it with ' + to : ''));
    if (!to) {
      fail(t('devicePage.failed'));
      return;
    }
    stats.fallbacks += 1;
    var sameStream = STREAM_OF[to] === stats.video;
    usePath(to);
    if (!link) {
      return;
    }
    if (sameStream) {
      send({ type: 'keyframe' });
      return;
    }
    var old = socket;
    socket = null;
    if (old) {
      old.close();
    }
    stats.state = 'connecting';
    openSocket();
  }

  function onControl(text) {
    var message = null;
    try {
      message = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (message && message.type === 'ready') {
      stats.state = 'streaming';
      showStatus(stats.frames ? '' : t('devicePage.connecting'));
    } else if (message && message.type === 'stream' && player) {
      var codec = String(message.codec || '');
      if (stats.path === 'mse' && !Kavio.MsePlayer.isSupported(codec)) {
        fallBack('the engine does not play ' + codec);
        return;
      }
      setPictureSize(Number(message.width) || 0, Number(message.height) || 0);
      player.start(codec);
    } else if (message && message.type === 'rotation') {
      stats.rotation = Number(message.rotation) & 3;
      layout();
    } else if (message && message.type === 'error') {
      fail(t('devicePage.failed'));
      Kavio.bridge.log('device page: stream refused: ' + String(message.reason || ''));
    }
  }

  function paint(blob) {
    createImageBitmap(blob).then(function (bitmap) {
      if (view.width !== bitmap.width || view.height !== bitmap.height) {
        view.width = bitmap.width;
        view.height = bitmap.height;
      }
      setPictureSize(bitmap.width, bitmap.height);
      view.getContext('2d').drawImage(bitmap, 0, 0);
      bitmap.close();
      painted();
      send({ type: 'ack' });
    }, function () {
      send({ type: 'ack' });
    });
  }

  // A picture is on the screen.
  function painted() {
    stats.frames += 1;
    // Benchmarks measure input to painted change with a probe of their own.
    if (typeof window.kavioPaintProbe === 'function') {
      window.kavioPaintProbe(view);
    }
    if (stats.frames === 1) {
      showStatus('');
    }
  }

  // Counts the video's pictures as the engine presents them.
  function watchVideoFrames() {
    if (typeof view.requestVideoFrameCallback !== 'function') {
      view.addEventListener('timeupdate', painted);
      return;
    }
    var video = view;
    var onFrame = function () {
      if (view !== video) {
        return;
      }
      painted();
      video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
  }

  function setPictureSize(width, height) {
    if (width > 0 && height > 0 && (width !== stats.width || height !== stats.height)) {
      stats.width = width;
      stats.height = height;
      layout();
    }
  }

  // Sizes the screen to fit the stage and turns it with the device: an odd turn shows the (portrait)
  // picture a quarter turn anticlockwise.
  function layout() {
    if (!view || !stage || !stats.width || !stats.height) {
      return;
    }
    var turned = stats.rotation % 2 === 1;
    var shownWidth = turned ? stats.height : stats.width;
    var shownHeight = turned ? stats.width : stats.height;
    var scale = Math.min(stage.clientWidth / shownWidth, stage.clientHeight / shownHeight) || 1;
    view.style.width = stats.width * scale + 'px';
    view.style.height = stats.height * scale + 'px';
    view.style.maxWidth = 'none';
    view.style.maxHeight = 'none';
    view.style.transform = turned ? 'rotate(-90deg)' : '';
  }

  // The event's position in device pixels of the picture shown.
  function devicePoint(event) {
    var rect = view.getBoundingClientRect();
    var lx = (event.clientX - rect.left) / Math.max(1, rect.width);
    var ly = (event.clientY - rect.top) / Math.max(1, rect.height);
    var turned = stats.rotation % 2 === 1;
    var x = Math.round((turned ? 1 - ly : lx) * stats.width);
    var y = Math.round((turned ? lx : ly) * stats.height);
    return {
      x: Math.min(stats.width - 1, Math.max(0, x)),
      y: Math.min(stats.height - 1, Math.max(0, y)),
    };
  }

  // The picture shown now, turned as shown, as a canvas; null before the first picture.
  function snapshotCanvas() {
    if (!stats.frames || !stats.width || !stats.height) {
      return null;
    }
    var turned = stats.rotation % 2 === 1;
    var out = document.createElement('canvas');
    out.width = turned ? stats.height : stats.width;
    out.height = turned ? stats.width : stats.height;
    var context = out.getContext('2d');
    if (turned) {
      context.translate(0, out.height);
      context.rotate(-Math.PI / 2);
    }
    context.drawImage(view, 0, 0, stats.width, stats.height);
    return out;
  }

  function onPointer(action, event) {
    if (event.button > 0 || !stats.frames) {
      return;
    }
    event.preventDefault();
    view.focus();
    if (action === 0) {
      pointerDown = true;
      view.setPointerCapture(event.pointerId);
    } else if (!pointerDown) {
      return;
    }
    if (action === 1) {
      pointerDown = false;
      send({ type: 'touch', action: 1, x: [-1], y: [-1] });
      return;
    }
    var p = devicePoint(event);
    send({ type: 'touch', action: action, x: [p.x], y: [p.y] });
  }

  function onKey(down, event) {
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    var code = KEY_CODES[event.key];
    if (code) {
      event.preventDefault();
      send({ type: 'key', action: down ? 1 : 2, code: code });
    } else if (down && event.key && event.key.length === 1) {
      event.preventDefault();
      send({ type: 'text', text: event.key });
    }
  }

  // Ctrl+V in the window: the client hands the PC's clipboard text, which goes to the phone as
  // typed text.
  window.onDevicePagePaste = function (text) {
    if (typeof text === 'string' && text) {
      send({ type: 'text', text: text });
    }
  };

  function saveScreenshot() {
    if (!stats.frames) {
      Kavio.ui.toast(t('devicePage.noPicture'), 'error');
      return;
    }
    Kavio.bridge.call('getSavePath', { callback: 'onDevicePageSavePath' });
  }

  // The answer of getSavePath: the client accepts one download from this page, to that path.
  window.onDevicePageSavePath = function (answer) {
    var path = answer && typeof answer.savePath === 'string' ? answer.savePath : '';
    if (!path) {
      return;
    }
    var jpeg = /\.jpe?g$/i.test(path);
    var picture = snapshotCanvas();
    if (!picture) {
      Kavio.ui.toast(t('devicePage.noPicture'), 'error');
      return;
    }
    picture.toBlob(function (blob) {
      if (!blob) {
        Kavio.ui.toast(t('devicePage.noPicture'), 'error');
        return;
      }
      var link = h('a', { attrs: { href: URL.createObjectURL(blob), download: jpeg ? 'screen.jpg' : 'screen.png' } });
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () {
        URL.revokeObjectURL(link.href);
      }, 10000);
      Kavio.ui.toast(t('devicePage.saved', { path: path }), 'success');
    }, jpeg ? 'image/jpeg' : 'image/png', 0.92);
  };

  // The player of a path's track was reset (its track is lost): a new track is asked for.
  function onPlayerReset(why) {
    stats.resets += 1;
    Kavio.bridge.log('device page: video player reset: ' + why);
    send({ type: 'keyframe' });
  }

  // Shows the screen with `path` from now on: a new screen element (and player) in the stage.
  function usePath(path) {
    if (player) {
      player.close();
    }
    player = null;
    pointerDown = false;
    stats.path = path;
    stats.video = STREAM_OF[path];
    var old = view;
    if (path === 'mse' || (path === 'webcodecs' && Kavio.CodecPlayer.presentsInVideo())) {
      view = h('video', { className: 'device-screen', attrs: { id: 'device-screen', tabindex: '0', muted: '', autoplay: '', playsinline: '', disablepictureinpicture: '' } });
      view.muted = true;
    } else {
      view = h('canvas', { className: 'device-screen', attrs: { id: 'device-screen', tabindex: '0', width: '720', height: '1280' } });
    }
    if (path === 'mse') {
      player = new Kavio.MsePlayer(view, onPlayerReset);
      watchVideoFrames();
    } else if (path === 'webcodecs') {
      var own = new Kavio.CodecPlayer(view, function (width, height) {
        setPictureSize(width, height);
        painted();
      }, onPlayerReset, function (why) {
        if (player === own) {
          fallBack(why);
        }
      });
      player = own;
    }
    view.addEventListener('pointerdown', function (e) { onPointer(0, e); });
    view.addEventListener('pointermove', function (e) { onPointer(2, e); });
    view.addEventListener('pointerup', function (e) { onPointer(1, e); });
    view.addEventListener('pointercancel', function (e) { onPointer(1, e); });
    view.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    view.addEventListener('keydown', function (e) { onKey(true, e); });
    view.addEventListener('keyup', function (e) { onKey(false, e); });
    if (old && old.parentNode) {
      old.parentNode.replaceChild(view, old);
    } else {
      stage.insertBefore(view, status);
    }
    layout();
  }

  function render(root) {
    var query = params();
    var alias = query.get('aliasName') || '';
    var serviceId = query.get('serviceId') || '';
    var shot = h('button', {
      className: 'win-btn',
      attrs: { type: 'button', title: t('devicePage.screenshot'), 'data-action': 'screenshot' },
      on: { click: saveScreenshot },
    }, icon('camera'));
    status = h('div', { className: 'device-status', attrs: { id: 'device-status' } });
    paths = choosePaths();

    Kavio.dom.clear(root);
    root.className = 'layout-device';
    root.appendChild(Kavio.ui.titleBar({ title: alias || t('devices.unnamed'), maximizable: true, className: 'titlebar-device', extra: null }));
    var title = root.querySelector('.titlebar-title');
    title.id = 'device-title';
    // The device's name is the page's heading for assistive technology.
    title.setAttribute('role', 'heading');
    title.setAttribute('aria-level', '1');
    root.querySelector('.titlebar-buttons').insertBefore(shot, root.querySelector('.titlebar-buttons').firstChild);
    stage = h('main', { className: 'device-stage' }, [status]);
    root.appendChild(stage);
    usePath(paths[0]);
    if (!serviceId) {
      fail(t('devicePage.failed'));
      return;
    }
    connect(serviceId);
  }

  window.addEventListener('resize', layout);

  Kavio.devicePage = {
    matches: function () {
      return (window.location.hash || '').indexOf('#/deviceWin/') === 0;
    },
    render: render,
    stats: stats,
    // The H.264 player (a Kavio.CodecPlayer or Kavio.MsePlayer), null for a JPEG stream.
    player: function () {
      return player;
    },
    // The picture shown now as a data URL of `type` ('image/png' when not given); '' before one.
    snapshot: function (type) {
      var picture = snapshotCanvas();
      return picture ? picture.toDataURL(type || 'image/png') : '';
    },
  };
})();
