// The page controller: session, layouts, the device and group data, and every command that the
// page sends to the client. Functions the client calls are window.onAppInfo, window.getList,
// window.clusterOpened, window.windowMaximized (ui.js) and window.kavioDevicesReleased (the answer
// to "releaseDevices" at sign-out).
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;

  var LARGE_WIDTH = 1200;
  var LARGE_HEIGHT = 760;
  var REFRESH_MS = 60000;
  var EXPIRY_CHECK_MS = 15000;
  // A member of the open group gets a renewal notice once it has this little time left.
  var EXPIRY_NOTICE_SECONDS = 30 * 60;

  var state = {
    layout: 'none', // "login", "main" or "device"
    view: 'devices',
    devices: [],
    fetchedAt: 0,
    loaded: false,
    listError: '',
    groups: [],
    groupError: '',
    selected: new Set(),
    clusterOpen: false,
    openGroup: null, // {label, ids} of the group the page last asked the client to open
    notified: { soon: {}, expired: {} },
    release: null,
    endingSession: false,
  };

  var root = null;
  var views = {};
  var currentView = null;
  var content = null;
  var nav = null;
  var timers = [];
  var updateChecked = false;

  function t(key, vars) {
    return Kavio.i18n.t(key, vars);
  }

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // The service's device record with every member in the type the page relies on.
  function normalizeDevice(raw) {
    raw = raw && typeof raw === 'object' ? raw : {};
    var remaining = Number(raw.remaining_seconds);
    return {
      service_id: text(raw.service_id),
      device_id: text(raw.device_id),
      pad_code: text(raw.pad_code),
      alias_name: text(raw.alias_name),
      pay_mode: text(raw.pay_mode),
      expire_time: text(raw.expire_time),
      remaining_seconds: Number.isFinite(remaining) && remaining > 0 ? remaining : 0,
      network_time: text(raw.network_time),
      status: text(raw.status),
    };
  }

  function normalizeGroup(raw) {
    raw = raw && typeof raw === 'object' ? raw : {};
    return {
      group_id: text(raw.group_id),
      cc_group_name: text(raw.cc_group_name),
      service_ids: Array.isArray(raw.service_ids) ? raw.service_ids.map(text) : [],
    };
  }

  function remainingSeconds(device) {
    if (!device) {
      return 0;
    }
    var elapsed = state.fetchedAt ? (Date.now() - state.fetchedAt) / 1000 : 0;
    return Math.max(0, Math.floor(device.remaining_seconds - elapsed));
  }

  function deviceById(serviceId) {
    for (var i = 0; i < state.devices.length; ++i) {
      if (state.devices[i].service_id === serviceId) {
        return state.devices[i];
      }
    }
    return null;
  }

  function updateView() {
    if (currentView) {
      currentView.update();
    }
  }

  // --- service data -----------------------------------------------------------------------

  function refresh(manual) {
    return Kavio.api.deviceList().then(function (data) {
      if (!Array.isArray(data)) {
        throw new Kavio.api.ApiError('format', 0, t('error.format'));
      }
      state.devices = data.map(normalizeDevice);
      state.fetchedAt = Date.now();
      state.loaded = true;
      state.listError = '';
      state.selected.forEach(function (id) {
        var device = deviceById(id);
        if (!device || remainingSeconds(device) <= 0) {
          state.selected.delete(id);
        }
      });
      updateView();
      checkExpiry();
      if (manual) {
        Kavio.ui.toast(t('devices.refreshed'), 'success');
      }
    }).catch(function (error) {
      if (error.kind === 'auth') {
        return;
      }
      if (!state.listError) {
        Kavio.bridge.log('device list failed: ' + error.kind + ' ' + error.code);
      }
      state.listError = error.message;
      state.loaded = true;
      updateView();
      if (manual) {
        Kavio.ui.toast(error.message, 'error');
      }
    });
  }

  function refreshGroups(manual) {
    return Kavio.api.groupList().then(function (data) {
      if (!Array.isArray(data)) {
        throw new Kavio.api.ApiError('format', 0, t('error.format'));
      }
      state.groups = data.map(normalizeGroup);
      state.groupError = '';
      updateView();
    }).catch(function (error) {
      if (error.kind === 'auth') {
        return;
      }
      state.groupError = error.message;
      updateView();
      if (manual) {
        Kavio.ui.toast(error.message, 'error');
      }
    });
  }

  // Puts the record the service returned for a changed device into the list; fallback members
  // are used when the reply carries no record. Returns the stored record.
  function replaceDevice(record, fallback) {
    var base = record && typeof record === 'object' && record.service_id !== undefined ? record : null;
    var id = base ? text(base.service_id) : fallback ? fallback.service_id : '';
    var index = state.devices.findIndex(function (d) {
      return d.service_id === id;
    });
    if (index < 0) {
      return null;
    }
    var merged;
    if (base) {
      merged = normalizeDevice(base);
      // remaining_seconds is relative to the moment of the reply; keep the list's clock.
      merged.remaining_seconds += state.fetchedAt ? (Date.now() - state.fetchedAt) / 1000 : 0;
    } else {
      merged = Object.assign({}, state.devices[index], fallback);
    }
    state.devices[index] = merged;
    updateView();
    return merged;
  }

  // --- commands to the client ---------------------------------------------------------------

  function openDevice(device) {
    Kavio.bridge.call('openSingleControlWnd', { serviceId: device.service_id, aliasName: device.alias_name });
  }

  function openWebDevice(device) {
    Kavio.bridge.call('openWebSingleControlWnd', {
      serviceId: device.service_id,
      aliasName: device.alias_name,
      deviceId: device.device_id,
      payMode: device.pay_mode,
    });
  }

  function groupChild(device) {
    return {
      service_id: device.service_id,
      alias_name: device.alias_name,
      pay_mode: device.pay_mode,
      expire_time: device.expire_time,
      network_time: device.network_time,
    };
  }

  // Opens group control over devices (at least two that have not expired); label names the
  // group, an empty label lets the client name a temporary group.
  function openGroup(label, devices) {
    if (state.clusterOpen) {
      Kavio.ui.toast(t('devices.groupOpenHint'), 'info');
      return false;
    }
    var usable = devices.filter(function (device) {
      return device && device.status !== 'expired' && remainingSeconds(device) > 0;
    });
    if (usable.length < 2) {
      Kavio.ui.toast(t('devices.needTwo'), 'error');
      return false;
    }
    state.openGroup = { label: label, ids: usable.map(function (d) { return d.service_id; }) };
    state.notified = { soon: {}, expired: {} };
    Kavio.bridge.call('openGroupControlWnd', { winData: { label: label, children: usable.map(groupChild) } });
    return true;
  }

  function openSavedGroup(group) {
    var members = group.service_ids.map(deviceById);
    var usable = members.filter(function (device) {
      return device && device.status !== 'expired' && remainingSeconds(device) > 0;
    });
    var left = group.service_ids.length - usable.length;
    if (openGroup(group.cc_group_name, usable) && left > 0) {
      Kavio.ui.toast(t('groups.leftOut', { n: left }), 'info');
    }
  }

  function checkExpiry() {
    if (!state.clusterOpen || !state.openGroup) {
      return;
    }
    state.openGroup.ids.forEach(function (serviceId) {
      var device = deviceById(serviceId);
      if (!device) {
        return;
      }
      var remaining = remainingSeconds(device);
      if (remaining <= 0 || device.status === 'expired') {
        if (!state.notified.expired[serviceId]) {
          state.notified.expired[serviceId] = true;
          Kavio.bridge.call('deviceExpiration', { params: { service_id: serviceId, device_id: device.device_id } });
        }
      } else if (remaining <= EXPIRY_NOTICE_SECONDS) {
        if (!state.notified.soon[serviceId]) {
          state.notified.soon[serviceId] = true;
          Kavio.bridge.call('showRenewWnd', {
            params: { service_id: serviceId, device_id: device.device_id, expire_notice: Math.max(1, Math.ceil(remaining / 60)) },
          });
        }
      } else {
        // Renewed: warn again should it run short another time.
        delete state.notified.soon[serviceId];
      }
    });
  }

  function setStandbyTime(minutes) {
    Kavio.store.setStandbyTime(minutes);
    Kavio.bridge.call('setStandbyTime', { standbyTime: minutes });
  }

  function setLanguage(code) {
    Kavio.i18n.setLang(code);
    Kavio.store.setLang(code);
    Kavio.bridge.call('setLanguage', { lang: code });
    document.documentElement.lang = Kavio.i18n.htmlLang();
    if (state.layout === 'main') {
      buildMain();
      refresh(false);
      refreshGroups(false);
    } else if (state.layout === 'login') {
      showLogin('');
    }
  }

  function compareVersions(a, b) {
    var pa = String(a).split(/[^0-9]+/).filter(Boolean).map(Number);
    var pb = String(b).split(/[^0-9]+/).filter(Boolean).map(Number);
    for (var i = 0; i < Math.max(pa.length, pb.length); ++i) {
      var x = pa[i] || 0;
      var y = pb[i] || 0;
      if (x !== y) {
        return x < y ? -1 : 1;
      }
    }
    return 0;
  }

  // Hands the release to the client, which downloads, verifies and installs it.
  function startUpdate(release) {
    Kavio.bridge.call('updateNewVersion', { pc_update_info: { update_path: release.update_path, file_info: release.file_info } });
  }

  function offerUpdate(release) {
    Kavio.ui.dialog({
      title: t('update.title'),
      body: [
        h('p', { className: 'dialog-text', text: t('update.text', { version: release.version, current: Kavio.appVersion || '-' }) }),
      ],
      actions: [
        {
          label: t('update.later'),
          role: 'later',
          onClick: function () {
            Kavio.store.setDismissedUpdate(release.version);
          },
        },
        {
          label: t('update.now'),
          kind: 'primary',
          role: 'confirm',
          onClick: function () {
            startUpdate(release);
          },
        },
      ],
    });
  }

  // Whether the page offers `release` by itself: not when "Later" was chosen for it or a newer one.
  function offerWanted(release) {
    var dismissed = Kavio.store.dismissedUpdate();
    return !dismissed || compareVersions(release.version, dismissed) > 0;
  }

  // Reads the release announcement; offers a newer version. Resolves with a status text.
  function checkForUpdate(manual) {
    return Kavio.api.release().then(function (data) {
      data = data && typeof data === 'object' ? data : {};
      var release = {
        version: text(data.version),
        update_path: text(data.update_path),
        file_info: Array.isArray(data.file_info) ? data.file_info : [],
      };
      if (release.version && release.update_path && Kavio.appVersion && compareVersions(release.version, Kavio.appVersion) > 0) {
        state.release = release;
        updateBadge();
        updateView();
        if (manual || offerWanted(release)) {
          offerUpdate(release);
        }
        return t('update.available', { version: release.version });
      }
      return manual ? t('update.latest') : '';
    }).catch(function (error) {
      if (manual) {
        return error.message;
      }
      return '';
    });
  }

  // --- session ----------------------------------------------------------------------------

  function startSession(session) {
    Kavio.store.setSession(session.accessToken, session.loginId, session.userName);
    Kavio.bridge.call('setLoginParams', { 'access-token': session.accessToken, 'login-id': session.loginId });
    showMain();
  }

  function endSession(notice) {
    stopTimers();
    Kavio.store.clearSession();
    state.devices = [];
    state.groups = [];
    state.loaded = false;
    state.selected.clear();
    state.clusterOpen = false;
    state.openGroup = null;
    state.view = 'devices';
    if (notice) {
      Kavio.store.putNotice(notice);
    }
    // The client closes the device windows, reloads this page and returns to the small window.
    Kavio.bridge.call('logout');
    showLogin(notice);
  }

  function signOut() {
    if (state.layout !== 'main' || state.endingSession) {
      return;
    }
    state.endingSession = true;
    var done = false;
    function finish() {
      if (!done) {
        done = true;
        endSession('');
      }
    }
    var revoking = false;
    // The token is revoked only after the client has closed its device windows and released their
    // devices with it; a client that does not answer in time does not hold the sign-out up.
    function revoke() {
      if (!revoking) {
        revoking = true;
        Kavio.api.logout().then(finish, finish);
        setTimeout(finish, 3000);
      }
    }
    if (Kavio.bridge.isAvailable()) {
      window.kavioDevicesReleased = revoke;
      Kavio.bridge.call('releaseDevices', { callback: 'kavioDevicesReleased' });
      setTimeout(revoke, 5000);
    } else {
      revoke();
    }
  }

  function onUnauthorized(error) {
    if (state.layout !== 'main' || state.endingSession) {
      return;
    }
    state.endingSession = true;
    Kavio.bridge.log('the service rejected the session, back to sign-in');
    endSession(error.message || t('error.sessionEnded'));
  }

  // --- layouts ----------------------------------------------------------------------------

  function stopTimers() {
    timers.forEach(clearInterval);
    timers = [];
  }

  function showLogin(notice) {
    stopTimers();
    state.layout = 'login';
    state.endingSession = false;
    currentView = null;
    Kavio.loginView.render(root, {
      notice: notice,
      onSignedIn: startSession,
      onLanguage: setLanguage,
    });
  }

  function navItem(id, iconName, label) {
    return h('button', {
      className: 'nav-item' + (state.view === id ? ' active' : ''),
      attrs: { type: 'button', 'data-view': id },
      on: {
        click: function () {
          selectView(id);
        },
      },
    }, [icon(iconName), h('span', { text: label })]);
  }

  function updateBadge() {
    var badge = document.getElementById('update-badge');
    if (badge) {
      badge.hidden = !state.release;
      var label = badge.querySelector('span');
      if (label && state.release) {
        label.textContent = t('update.badge', { version: state.release.version });
      }
    }
  }

  function buildMain() {
    var userName = Kavio.store.userName();
    views = {
      devices: Kavio.deviceView.create(api),
      groups: Kavio.groupView.create(api),
      settings: Kavio.settingsView.create(api),
    };
    content = h('main', { className: 'content', attrs: { id: 'content' } });
    nav = h('nav', { className: 'nav' }, [
      navItem('devices', 'devices', t('nav.devices')),
      navItem('groups', 'groups', t('nav.groups')),
      navItem('settings', 'settings', t('nav.settings')),
    ]);
    var sidebar = h('aside', { className: 'sidebar' }, [
      nav,
      h('div', { className: 'sidebar-fill' }),
      h('button', {
        className: 'update-badge',
        attrs: { id: 'update-badge', type: 'button', hidden: true },
        on: {
          click: function () {
            if (state.release) {
              offerUpdate(state.release);
            }
          },
        },
      }, [icon('download'), h('span')]),
      h('div', { className: 'user-card' }, [
        h('span', { className: 'user-avatar', text: (userName || '?').slice(0, 1).toUpperCase() }),
        h('span', { className: 'user-name', attrs: { id: 'user-name' }, text: userName }),
        h('button', {
          className: 'btn-icon',
          attrs: { id: 'logout-button', type: 'button', title: t('nav.logout') },
          on: { click: signOut },
        }, icon('logout')),
      ]),
    ]);
    Kavio.dom.clear(root);
    root.className = 'layout-main';
    root.appendChild(Kavio.ui.titleBar({ title: t('app.name'), maximizable: true, className: 'titlebar-main' }));
    root.appendChild(h('div', { className: 'main-body' }, [sidebar, content]));
    selectView(state.view);
    updateBadge();
  }

  function selectView(id) {
    state.view = views[id] ? id : 'devices';
    currentView = views[state.view];
    Kavio.dom.clear(content);
    content.appendChild(currentView.root);
    Array.prototype.forEach.call(nav.children, function (item) {
      item.classList.toggle('active', item.dataset.view === state.view);
    });
    currentView.update();
  }

  function showMain() {
    state.layout = 'main';
    state.endingSession = false;
    Kavio.bridge.call('setWindowSize', { width: LARGE_WIDTH, height: LARGE_HEIGHT });
    buildMain();
    refresh(false);
    refreshGroups(false);
    stopTimers();
    timers.push(setInterval(function () {
      refresh(false);
    }, REFRESH_MS));
    timers.push(setInterval(checkExpiry, EXPIRY_CHECK_MS));
    if (!updateChecked) {
      updateChecked = true;
      if (Kavio.appVersion) {
        checkForUpdate(false);
      }
    }
  }

  // --- functions the client calls ---------------------------------------------------------

  window.onAppInfo = function (info) {
    var version = info && info.appVersion !== undefined && info.appVersion !== null ? String(info.appVersion) : '';
    Kavio.appVersion = version;
    Kavio.bridge.log('page ready, app version ' + version);
    var label = document.getElementById('login-version');
    if (label) {
      label.textContent = version ? 'v' + version : '';
    }
    if (state.layout === 'main') {
      updateView();
      if (!state.release) {
        checkForUpdate(false);
      }
    }
  };

  // The group-control window asks for the group's devices to be refreshed.
  window.getList = function () {
    if (state.layout !== 'main') {
      return;
    }
    refresh(false);
    refreshGroups(false);
  };

  // 1: a group-control window is open; 0: it was closed.
  window.clusterOpened = function (opened) {
    state.clusterOpen = Number(opened) === 1;
    if (!state.clusterOpen) {
      state.openGroup = null;
      state.notified = { soon: {}, expired: {} };
    }
    updateView();
    checkExpiry();
  };

  var api = {
    state: state,
    refresh: refresh,
    refreshGroups: refreshGroups,
    replaceDevice: replaceDevice,
    remainingSeconds: remainingSeconds,
    deviceById: deviceById,
    openDevice: openDevice,
    openWebDevice: openWebDevice,
    openGroup: openGroup,
    openSavedGroup: openSavedGroup,
    setSelected: function (serviceId, selected) {
      if (selected) {
        state.selected.add(serviceId);
      } else {
        state.selected.delete(serviceId);
      }
    },
    selectedDevices: function () {
      return state.devices.filter(function (device) {
        return state.selected.has(device.service_id);
      });
    },
    setStandbyTime: setStandbyTime,
    setLanguage: setLanguage,
    showView: function (id) {
      selectView(id);
    },
    signOut: signOut,
    checkForUpdate: checkForUpdate,
    // The newer release announced by the service, or null.
    release: function () {
      return state.release || null;
    },
    startUpdate: startUpdate,
    checkExpiry: checkExpiry,
  };

  // Ctrl+F searches the device list; F5 and Ctrl+R reload the lists instead of the page.
  function onKeyDown(event) {
    if (state.layout !== 'main' || document.querySelector('.dialog-overlay')) {
      return;
    }
    var key = event.key.toLowerCase();
    if ((event.ctrlKey && key === 'f') || (event.ctrlKey && key === 'r') || key === 'f5') {
      event.preventDefault();
      if (key === 'f') {
        selectView('devices');
        views.devices.focusSearch();
      } else {
        refresh(true);
        refreshGroups(false);
      }
    }
  }

  function start() {
    root = document.getElementById('app');
    document.addEventListener('keydown', onKeyDown);
    var lang = Kavio.store.lang();
    if (lang && Kavio.i18n.has(lang)) {
      Kavio.i18n.setLang(lang);
      Kavio.bridge.call('setLanguage', { lang: lang });
    }
    document.documentElement.lang = Kavio.i18n.htmlLang();
    Kavio.api.onUnauthorized(onUnauthorized);

    Kavio.bridge.onReady(function () {
      Kavio.bridge.call('getAppInfo', { callback: 'onAppInfo' });
    });
    Kavio.bridge.connect();

    if (Kavio.devicePage.matches()) {
      state.layout = 'device';
      Kavio.devicePage.render(root);
      return;
    }
    var token = Kavio.store.accessToken();
    var loginId = Kavio.store.loginId();
    if (token && loginId) {
      startSession({ accessToken: token, loginId: loginId, userName: Kavio.store.userName() });
    } else {
      showLogin(Kavio.store.takeNotice());
    }
  }

  Kavio.app = api;
  Kavio.start = start;
})();
