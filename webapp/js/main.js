// Start-up: connects the bridge, asks the client for its version and announces the page.
(function () {
  'use strict';
  var Kavio = window.Kavio;

  window.onAppInfo = function (info) {
    var version = info && info.appVersion ? String(info.appVersion) : '';
    Kavio.appVersion = version;
    Kavio.bridge.log('page ready, app version ' + version);
  };

  Kavio.bridge.onReady(function () {
    Kavio.bridge.call('getAppInfo', { callback: 'onAppInfo' });
  });
  Kavio.bridge.connect();
})();
