// Local-storage keys shared with the client: "accessToken", "loginId" and "standbyTime" are read
// by the client itself; the others belong to the page.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var DEFAULT_STANDBY_MINUTES = 5;

  function get(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  function set(key, value) {
    try {
      if (value === null || value === undefined) {
        window.localStorage.removeItem(key);
      } else {
        window.localStorage.setItem(key, String(value));
      }
    } catch (e) {
      // Storage unavailable: the value lives for this page only.
    }
  }

  Kavio.store = {
    accessToken: function () {
      return get('accessToken') || '';
    },
    loginId: function () {
      return get('loginId') || '';
    },
    userName: function () {
      return get('userName') || '';
    },
    lastUserName: function () {
      return get('lastUserName') || '';
    },
    setSession: function (token, loginId, userName) {
      set('accessToken', token);
      set('loginId', loginId);
      set('userName', userName);
      if (userName) {
        set('lastUserName', userName);
      }
    },
    clearSession: function () {
      set('accessToken', null);
      set('loginId', null);
      set('userName', null);
    },
    // The newest release the user answered "Later" to: the page offers no release up to that
    // version by itself again (the badge and Settings still do).
    dismissedUpdate: function () {
      return get('dismissedUpdateVersion') || '';
    },
    setDismissedUpdate: function (version) {
      set('dismissedUpdateVersion', version);
    },
    // Minutes of inactivity before a device window goes to standby; 0 never; 5 when never set.
    standbyTime: function () {
      var n = parseInt(get('standbyTime'), 10);
      return n >= 0 ? n : DEFAULT_STANDBY_MINUTES;
    },
    setStandbyTime: function (minutes) {
      set('standbyTime', minutes);
    },
    lang: function () {
      return get('lang') || '';
    },
    setLang: function (code) {
      set('lang', code);
    },
    // One-shot notice carried across the reload that follows a sign-out.
    takeNotice: function () {
      try {
        var text = window.sessionStorage.getItem('kavioNotice');
        window.sessionStorage.removeItem('kavioNotice');
        return text || '';
      } catch (e) {
        return '';
      }
    },
    putNotice: function (text) {
      try {
        window.sessionStorage.setItem('kavioNotice', text);
      } catch (e) {
        // Without session storage the notice is shown only until the page reloads.
      }
    },
  };
})();
