// Service API client. Every reply is an envelope {"code", "msg", "data"}; code 200 is success.
// request() resolves with "data" and rejects with an ApiError whose message is ready to show.
// A code of 401 also notifies the handler set with onUnauthorized (the session has ended).
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var DEFAULT_BASE_URL = 'http://127.0.0.1:8480/api';
  var TIMEOUT_MS = 15000;
  var unauthorizedHandler = null;

  function ApiError(kind, code, message) {
    this.kind = kind; // "service", "auth", "network", "format"
    this.code = code;
    this.message = message;
  }

  function baseUrl() {
    var config = window.kavioConfig;
    var url = config && typeof config.apiBaseUrl === 'string' && config.apiBaseUrl ? config.apiBaseUrl : DEFAULT_BASE_URL;
    return url.replace(/\/+$/, '');
  }

  function headers() {
    return {
      'Content-Type': 'application/json',
      'access-token': Kavio.store.accessToken(),
      'login-id': Kavio.store.loginId(),
      lang: Kavio.i18n.lang(),
      terminal: 'pc',
      'pc-version': Kavio.appVersion || '',
    };
  }

  function request(method, path, body) {
    var t = Kavio.i18n.t;
    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var timedOut = false;
    var timer = setTimeout(function () {
      timedOut = true;
      if (controller) {
        controller.abort();
      }
    }, TIMEOUT_MS);
    var init = { method: method, headers: headers(), cache: 'no-store', credentials: 'omit' };
    if (controller) {
      init.signal = controller.signal;
    }
    if (method !== 'GET') {
      init.body = JSON.stringify(body || {});
    }
    return fetch(baseUrl() + path, init)
      .catch(function () {
        throw new ApiError('network', 0, timedOut ? t('error.timeout') : t('error.network'));
      })
      .then(function (response) {
        if (!response.ok) {
          throw new ApiError('network', response.status, t('error.http', { status: response.status }));
        }
        return response.json().catch(function () {
          throw new ApiError('format', 0, t('error.format'));
        });
      })
      .then(function (envelope) {
        clearTimeout(timer);
        if (!envelope || typeof envelope !== 'object' || typeof envelope.code !== 'number') {
          throw new ApiError('format', 0, t('error.format'));
        }
        var msg = typeof envelope.msg === 'string' ? envelope.msg : '';
        if (envelope.code === 401) {
          var error = new ApiError('auth', 401, msg || t('error.sessionEnded'));
          if (unauthorizedHandler) {
            unauthorizedHandler(error);
          }
          throw error;
        }
        if (envelope.code !== 200) {
          throw new ApiError('service', envelope.code, msg || t('error.service', { code: envelope.code }));
        }
        return envelope.data;
      }, function (error) {
        clearTimeout(timer);
        throw error;
      });
  }

  Kavio.api = {
    ApiError: ApiError,
    baseUrl: baseUrl,
    onUnauthorized: function (handler) {
      unauthorizedHandler = handler;
    },
    login: function (userName, password) {
      return request('POST', '/apiv1/user/login', { user_name: userName, password: password });
    },
    logout: function () {
      return request('POST', '/apiv1/user/logout', {});
    },
    deviceList: function () {
      return request('GET', '/apiv1/device/deviceList');
    },
    // A new session for the device: {padCode, userId, sessionId, ...}.
    applyDevice: function (serviceId) {
      return request('POST', '/apiv1/device/actionDevice', { service_id: serviceId, action_type: 'device_apply' });
    },
    // Where the device's screen streams to a page: {url}.
    webStream: function (serviceId) {
      return request('POST', '/apiv1/device/webStream', { service_id: serviceId });
    },
    renameDevice: function (serviceId, aliasName) {
      return request('POST', '/apiv1/device/renameDevice', { service_id: serviceId, alias_name: aliasName });
    },
    renewDevice: function (serviceId, days) {
      return request('POST', '/apiv1/device/renewDevice', { service_id: serviceId, days: days });
    },
    groupList: function () {
      return request('GET', '/apiv1/device/ccGroupList');
    },
    createGroup: function (name, serviceIds) {
      return request('POST', '/apiv1/device/actionCcGroup', { action_type: 'create', cc_group_name: name, service_ids: serviceIds });
    },
    deleteGroup: function (groupId) {
      return request('POST', '/apiv1/device/actionCcGroup', { action_type: 'delete', group_id: groupId });
    },
    release: function () {
      return request('GET', '/apiv1/app/release');
    },
  };
})();
