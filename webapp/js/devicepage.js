// The device page (#/deviceWin/?deviceId=..&serviceId=..&...), shown by the client's web device
// window. It applies for the device at the service, streams its screen from the service's web
// stream (JPEG pictures over a WebSocket, one in flight at a time) onto a canvas, and sends the
// canvas's mouse input as touches, keys and typed text back. Its title bar moves, minimises,
// maximises and closes the window through the bridge; the screenshot button saves the current
// picture where the user chooses (getSavePath).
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

  // What tests and benchmarks read: pictures painted, the stream's state and its last error.
  var stats = { frames: 0, state: 'idle', error: '' };
  var socket = null;
  var canvas = null;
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
    socket.binaryType = 'blob';
    socket.onopen = function () {
      socket.send(JSON.stringify({ type: 'login', padCode: session.padCode, sessionId: session.sessionId, userId: session.userId }));
    };
    socket.onmessage = function (event) {
      if (typeof event.data === 'string') {
        onControl(event.data);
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
    } else if (message && message.type === 'error') {
      fail(t('devicePage.failed'));
      Kavio.bridge.log('device page: stream refused: ' + String(message.reason || ''));
    }
  }

  function paint(blob) {
    createImageBitmap(blob).then(function (bitmap) {
      if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
      }
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      bitmap.close();
      stats.frames += 1;
      // Benchmarks measure input to painted change with a probe of their own.
      if (typeof window.kavioPaintProbe === 'function') {
        window.kavioPaintProbe(canvas);
      }
      if (stats.frames === 1) {
        showStatus('');
      }
      send({ type: 'ack' });
    }, function () {
      send({ type: 'ack' });
    });
  }

  // The event's position in device pixels of the picture shown.
  function devicePoint(event) {
    var rect = canvas.getBoundingClientRect();
    var x = Math.round(((event.clientX - rect.left) * canvas.width) / Math.max(1, rect.width));
    var y = Math.round(((event.clientY - rect.top) * canvas.height) / Math.max(1, rect.height));
    return {
      x: Math.min(canvas.width - 1, Math.max(0, x)),
      y: Math.min(canvas.height - 1, Math.max(0, y)),
    };
  }

  function onPointer(action, event) {
    if (event.button > 0 || !stats.frames) {
      return;
    }
    event.preventDefault();
    canvas.focus();
    if (action === 0) {
      pointerDown = true;
      canvas.setPointerCapture(event.pointerId);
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
    canvas.toBlob(function (blob) {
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
    canvas = h('canvas', { className: 'device-screen', attrs: { id: 'device-screen', tabindex: '0', width: '720', height: '1280' } });
    status = h('div', { className: 'device-status', attrs: { id: 'device-status' } });
    canvas.addEventListener('pointerdown', function (e) { onPointer(0, e); });
    canvas.addEventListener('pointermove', function (e) { onPointer(2, e); });
    canvas.addEventListener('pointerup', function (e) { onPointer(1, e); });
    canvas.addEventListener('pointercancel', function (e) { onPointer(1, e); });
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('keydown', function (e) { onKey(true, e); });
    canvas.addEventListener('keyup', function (e) { onKey(false, e); });

    Kavio.dom.clear(root);
    root.className = 'layout-device';
    root.appendChild(Kavio.ui.titleBar({ title: alias || t('devices.unnamed'), maximizable: true, className: 'titlebar-device', extra: null }));
    root.querySelector('.titlebar-title').id = 'device-title';
    root.querySelector('.titlebar-buttons').insertBefore(shot, root.querySelector('.titlebar-buttons').firstChild);
    root.appendChild(h('main', { className: 'device-stage' }, [canvas, status]));
    if (!serviceId) {
      fail(t('devicePage.failed'));
      return;
    }
    connect(serviceId);
  }

  Kavio.devicePage = {
    matches: function () {
      return (window.location.hash || '').indexOf('#/deviceWin/') === 0;
    },
    render: render,
    stats: stats,
  };
})();
