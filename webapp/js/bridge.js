// Connection to the client's "clientApi" bridge object over the Qt web channel.
// Kavio.bridge.call(name, params) sends one command; answers arrive as calls of global callback
// functions, which the page defines by name (Kavio.bridge.defineCallback).
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});

  var api = null;
  var pending = [];
  var readyHandlers = [];

  function send(text) {
    if (api) {
      api.callJsApi(text);
    } else {
      pending.push(text);
    }
  }

  function call(name, params) {
    var message = { jsApiName: name };
    if (params) {
      Object.keys(params).forEach(function (key) {
        message[key] = params[key];
      });
    }
    send(JSON.stringify(message));
  }

  function onReady(handler) {
    if (api) {
      handler();
    } else {
      readyHandlers.push(handler);
    }
  }

  function connect() {
    if (typeof QWebChannel === 'undefined' || !window.qt || !window.qt.webChannelTransport) {
      return false;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      api = channel.objects.clientApi || null;
      if (!api) {
        return;
      }
      pending.splice(0).forEach(send);
      readyHandlers.splice(0).forEach(function (handler) {
        handler();
      });
    });
    return true;
  }

  Kavio.bridge = {
    call: call,
    onReady: onReady,
    connect: connect,
    isAvailable: function () {
      return api !== null;
    },
    log: function (text) {
      call('writeLog', { log: String(text) });
    },
  };
})();
