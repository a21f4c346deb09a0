// Settings: standby time of device windows, language, account and version.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;
  var MAX_STANDBY_MINUTES = 1440;
  var DEFAULT_STANDBY_MINUTES = 5;

  function create(app) {
    var t = Kavio.i18n.t;
    var standby = h('input', { className: 'text-input text-input-small', attrs: { id: 'standby-input', type: 'number', min: 1, max: MAX_STANDBY_MINUTES, step: 1, 'aria-label': t('settings.standby') } });
    var stored = Kavio.store.standbyTime();
    standby.value = String(stored > 0 ? stored : DEFAULT_STANDBY_MINUTES);
    // 0 minutes: device windows never go to standby.
    var never = h('input', { attrs: { id: 'standby-never', type: 'checkbox' } });
    never.checked = stored === 0;
    standby.disabled = never.checked;
    var standbyNote = h('span', { className: 'field-hint', attrs: { id: 'standby-note' } });
    function applyStandby() {
      standby.disabled = never.checked;
      var n = never.checked ? 0 : Number(standby.value);
      if (!never.checked && (!Number.isInteger(n) || n < 1 || n > MAX_STANDBY_MINUTES)) {
        standbyNote.textContent = t('settings.standbyInvalid', { max: MAX_STANDBY_MINUTES });
        standbyNote.className = 'field-hint field-hint-error';
        return;
      }
      standbyNote.className = 'field-hint';
      if (n === Kavio.store.standbyTime() && window.localStorage.getItem('standbyTime') !== null) {
        standbyNote.textContent = '';
        return;
      }
      app.setStandbyTime(n);
      standbyNote.textContent = t('settings.saved');
    }
    standby.addEventListener('change', applyStandby);
    never.addEventListener('change', applyStandby);
    standby.addEventListener('keydown', function (event) {
      if (event.key === 'Enter') {
        applyStandby();
      }
    });

    var langSelect = Kavio.i18n.languageSelect('lang-select', function (code) {
      app.setLanguage(code);
    });
    langSelect.id = 'language-select';

    var updateStatus = h('span', { className: 'field-hint', attrs: { id: 'update-status' } });
    // Kept here for a release the user answered "Later" to.
    var updateNow = h('button', {
      className: 'btn btn-primary',
      attrs: { id: 'settings-update-now', type: 'button', hidden: true },
      on: {
        click: function () {
          if (app.release()) {
            app.startUpdate(app.release());
          }
        },
      },
    }, [icon('download'), h('span', { text: t('update.now') })]);
    // The client answers getAppInfo after this view may have been built (a start with the saved
    // sign-in), so the version is written on every update.
    var versionTitle = h('h3', { attrs: { id: 'settings-version' } });
    function update() {
      versionTitle.textContent = t('settings.version', { version: Kavio.appVersion || '-' });
      var release = app.release();
      updateNow.hidden = !release;
      if (release && !updateStatus.textContent) {
        updateStatus.textContent = t('update.available', { version: release.version });
      }
    }

    // `title` is a text, or the heading element itself.
    function section(iconName, title, text, control) {
      var heading = typeof title === 'string' ? h('h3', { text: title }) : title;
      return h('div', { className: 'setting' }, [
        h('span', { className: 'setting-icon' }, icon(iconName)),
        h('div', { className: 'setting-text' }, [heading, h('p', { text: text })]),
        h('div', { className: 'setting-control' }, control),
      ]);
    }

    var root = h('section', { className: 'page page-settings' }, [
      h('div', { className: 'page-head' }, h('div', null, [h('h1', { className: 'page-title', text: t('settings.title') }), h('p', { className: 'page-sub', text: t('settings.subtitle') })])),
      h('div', { className: 'settings-card' }, [
        h('h2', { className: 'settings-group', text: t('settings.general') }),
        section('moon', t('settings.standby'), t('settings.standbyText'), [
          h('span', { className: 'inline-field' }, [standby, h('span', { text: t('settings.minutes') }),
            h('label', { className: 'inline-check' }, [never, h('span', { text: t('settings.never') })])]),
          standbyNote,
        ]),
        section('globe', t('settings.language'), t('settings.languageText'), langSelect),
      ]),
      h('div', { className: 'settings-card' }, [
        h('h2', { className: 'settings-group', text: t('settings.account') }),
        section('user', t('settings.signedInAs', { name: Kavio.store.userName() || '-' }), t('settings.accountText'), h('button', {
          className: 'btn btn-danger-ghost',
          attrs: { id: 'settings-logout', type: 'button' },
          on: {
            click: function () {
              app.signOut();
            },
          },
        }, [icon('logout'), h('span', { text: t('nav.logout') })])),
        section('download', versionTitle, t('settings.versionText'), [
          h('button', {
            className: 'btn btn-ghost',
            attrs: { id: 'check-update', type: 'button' },
            on: {
              click: function () {
                updateStatus.textContent = t('update.checking');
                app.checkForUpdate(true).then(function (text) {
                  updateStatus.textContent = text || '';
                });
              },
            },
          }, [icon('refresh'), h('span', { text: t('settings.checkUpdate') })]),
          updateNow,
          updateStatus,
        ]),
      ]),
    ]);

    update();
    return {
      root: root,
      update: update,
    };
  }

  Kavio.settingsView = { create: create };
})();
