// The device page (#/deviceWin/?deviceId=..&serviceId=..&...), shown by the client's web device
// window. It applies for the device at the service and streams its screen from the service's web
// stream: the device's H.264 as fragmented MP4 into a <video> through Media Source Extensions when
// the engine plays it, otherwise JPEG pictures (one in flight at a time) onto a canvas. The
// screen's mouse input goes back as touches, keys and typed text. The screen turns with the
// device. Its title bar moves, minimises, maximises and closes the window through the bridge; the
// screenshot button saves the current picture where the user chooses (getSavePath).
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

  // What tests and benchmarks read: the video played ('h264' or 'jpeg'), pictures painted, the
  // picture's size and turn, fragments appended, player resets, the stream's state, its last error.
  var stats = { video: '', frames: 0, width: 0, height: 0, rotation: 0, fragments: 0, resets: 0, state: 'idle', error: '' };
  var socket = null;
  var view = null; // the <video> (H.264) or <canvas> (JPEG) showing the device's screen
  var stage = null;
  var player = null;
  var status = null;
  var pointerDown = false;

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

  // 'h264' when Media Source Extensions play the stream here, else 'jpeg'. The local-storage
  // setting "devicePageVideo" = 'jpeg' asks for JPEG anyway (tests and benchmarks of the fallback).
  function chooseVideo() {
    var wanted = '';
    try {
      wanted = window.localStorage.getItem('devicePageVideo') || '';
    } catch (e) {
      wanted = '';
    }
    if (wanted === 'jpeg') {
      return 'jpeg';
    }
    return Kavio.MsePlayer.isSupported(kProbeCodec) ? 'h264' : 'jpeg';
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
      openSocket(url, session);
    }).catch(function (error) {
      Kavio.bridge.log('device page: ' + error.kind + ' ' + error.code);
      fail(error.message || t('devicePage.failed'));
    });
  }

  function openSocket(url, session) {
    socket = new WebSocket(url);
    socket.binaryType = stats.video === 'h264' ? 'arraybuffer' : 'blob';
    socket.onopen = function () {
      socket.send(JSON.stringify({ type: 'login', padCode: session.padCode, sessionId: session.sessionId, userId: session.userId, video: stats.video }));
    };
    socket.onmessage = function (event) {
      if (typeof event.data === 'string') {
        onControl(event.data);
      } else if (player) {
        player.append(event.data);
        stats.fragments = player.appended;
      } else {
        paint(event.data);
      }
    };
    socket.onclose = function () {
      socket = null;
      if (stats.state !== 'failed') {
        fail(t('devicePage.ended'));
      }
    };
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
      if (!Kavio.MsePlayer.isSupported(codec)) {
        fail(t('devicePage.failed'));
        Kavio.bridge.log('device page: the engine does not play ' + codec);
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
      Kavio.ui.toast(t('devicePage.saved'), 'success');
    }, jpeg ? 'image/jpeg' : 'image/png', 0.92);
  };

  function render(root) {
    var query = params();
    var alias = query.get('aliasName') || '';
    var serviceId = query.get('serviceId') || '';
    var shot = h('button', {
      className: 'win-btn',
      attrs: { type: 'button', title: t('devicePage.screenshot'), 'data-action': 'screenshot' },
      on: { click: saveScreenshot },
    }, icon('camera'));
    stats.video = chooseVideo();
    if (stats.video === 'h264') {
      view = h('video', { className: 'device-screen', attrs: { id: 'device-screen', tabindex: '0', muted: '', autoplay: '', playsinline: '', disablepictureinpicture: '' } });
      view.muted = true;
      player = new Kavio.MsePlayer(view, function (why) {
        stats.resets = player.resets;
        Kavio.bridge.log('device page: video player reset: ' + why);
        send({ type: 'keyframe' });
      });
      watchVideoFrames();
    } else {
      view = h('canvas', { className: 'device-screen', attrs: { id: 'device-screen', tabindex: '0', width: '720', height: '1280' } });
    }
    status = h('div', { className: 'device-status', attrs: { id: 'device-status' } });
    view.addEventListener('pointerdown', function (e) { onPointer(0, e); });
    view.addEventListener('pointermove', function (e) { onPointer(2, e); });
    view.addEventListener('pointerup', function (e) { onPointer(1, e); });
    view.addEventListener('pointercancel', function (e) { onPointer(1, e); });
    view.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    view.addEventListener('keydown', function (e) { onKey(true, e); });
    view.addEventListener('keyup', function (e) { onKey(false, e); });

    Kavio.dom.clear(root);
    root.className = 'layout-device';
    root.appendChild(Kavio.ui.titleBar({ title: alias || t('devices.unnamed'), maximizable: true, className: 'titlebar-device', extra: null }));
    var title = root.querySelector('.titlebar-title');
    title.id = 'device-title';
    // The device's name is the page's heading for assistive technology.
    title.setAttribute('role', 'heading');
    title.setAttribute('aria-level', '1');
    root.querySelector('.titlebar-buttons').insertBefore(shot, root.querySelector('.titlebar-buttons').firstChild);
    stage = h('main', { className: 'device-stage' }, [view, status]);
    root.appendChild(stage);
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
    // The H.264 player (a Kavio.MsePlayer), null for a JPEG stream.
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
