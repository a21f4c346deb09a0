// The device list: summary, search, selection for group control, and per-device actions.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;

  var DAY_SECONDS = 86400;

  function create(app) {
    var t = Kavio.i18n.t;
    var fmt = Kavio.i18n;
    var search = h('input', {
      className: 'search-input',
      attrs: { id: 'device-search', type: 'search', placeholder: t('devices.search'), spellcheck: 'false' },
      on: {
        input: function () {
          update();
        },
      },
    });
    var count = h('p', { className: 'page-sub', attrs: { id: 'device-count' } });
    var stats = h('div', { className: 'stats' });
    var banner = h('div', { className: 'group-banner', attrs: { id: 'group-banner', hidden: true } });
    // Shown when a refresh failed while an older list is still on screen.
    var staleNotice = h('div', { className: 'list-notice', attrs: { id: 'list-notice', role: 'alert', hidden: true } });
    var selectionInfo = h('span', { className: 'selection-info', attrs: { id: 'selection-info' } });
    var saveGroupButton = h('button', {
      className: 'btn btn-ghost',
      attrs: { id: 'save-group', type: 'button' },
      on: {
        click: function () {
          askGroupName(app);
        },
      },
    }, [icon('save'), h('span', { text: t('devices.saveGroup') })]);
    var groupButton = h('button', {
      className: 'btn btn-primary',
      attrs: { id: 'start-group', type: 'button' },
      on: {
        click: function () {
          app.openGroup('', app.selectedDevices());
        },
      },
    }, [icon('layers'), h('span', { className: 'btn-label' })]);
    var selectAll = h('input', {
      attrs: { type: 'checkbox', id: 'select-all', title: t('devices.selectAll'), 'aria-label': t('devices.selectAll') },
      on: {
        change: function () {
          visibleDevices().forEach(function (device) {
            if (selectable(device)) {
              app.setSelected(device.service_id, selectAll.checked);
            }
          });
          update();
        },
      },
    });
    var body = h('tbody', { attrs: { id: 'device-rows' } });
    var tableWrap = h('div', { className: 'table-wrap' }, h('table', { className: 'device-table' }, [
      h('thead', null, h('tr', null, [
        h('th', { className: 'col-check' }, selectAll),
        h('th', { text: t('devices.col.device') }),
        h('th', { text: t('devices.col.status') }),
        h('th', { text: t('devices.col.payMode') }),
        h('th', { text: t('devices.col.remaining') }),
        h('th', { className: 'col-expires', text: t('devices.col.expires') }),
        h('th', { className: 'col-actions', text: t('devices.col.actions') }),
      ])),
      body,
    ]));
    var placeholder = h('div', { className: 'placeholder', attrs: { id: 'device-placeholder' } });

    var root = h('section', { className: 'page page-devices' }, [
      h('div', { className: 'page-head' }, [
        h('div', null, [h('h1', { className: 'page-title', text: t('devices.title') }), count]),
        h('button', {
          className: 'btn btn-ghost',
          attrs: { id: 'refresh-devices', type: 'button' },
          on: {
            click: function () {
              app.refresh(true);
            },
          },
        }, [icon('refresh'), h('span', { text: t('devices.refresh') })]),
      ]),
      stats,
      staleNotice,
      banner,
      h('div', { className: 'toolbar' }, [
        h('span', { className: 'search-box' }, [icon('search'), search]),
        h('span', { className: 'toolbar-fill' }),
        selectionInfo,
        saveGroupButton,
        groupButton,
      ]),
      tableWrap,
      placeholder,
    ]);

    function selectable(device) {
      return device.status !== 'expired' && app.remainingSeconds(device) > 0;
    }

    // The summary cards double as a filter: "total", "online", "soon" or "expired".
    var filter = 'total';

    function category(device) {
      var remaining = app.remainingSeconds(device);
      if (remaining <= 0 || device.status === 'expired') {
        return 'expired';
      }
      return remaining < DAY_SECONDS ? 'soon' : device.status === 'online' ? 'online' : 'other';
    }

    function matchesFilter(device) {
      var kind = category(device);
      if (filter === 'online') {
        return kind !== 'expired' && device.status === 'online';
      }
      return filter === 'total' || kind === filter;
    }

    function visibleDevices() {
      var needle = search.value.trim().toLowerCase();
      return app.state.devices.filter(matchesFilter).filter(function (device) {
        return !needle || [device.alias_name, device.device_id, device.pad_code, device.service_id].some(function (text) {
          return text.toLowerCase().indexOf(needle) >= 0;
        });
      });
    }

    function statCard(label, value, kind) {
      return h('button', {
        className: 'stat stat-' + kind + (filter === kind && kind !== 'total' ? ' active' : ''),
        attrs: { type: 'button', 'data-filter': kind, 'aria-pressed': filter === kind ? 'true' : 'false' },
        on: {
          click: function () {
            filter = filter === kind ? 'total' : kind;
            update();
          },
        },
      }, [h('span', { className: 'stat-value', text: value }), h('span', { className: 'stat-label', text: label })]);
    }

    function statusCell(device) {
      var remaining = app.remainingSeconds(device);
      var status = remaining <= 0 ? 'expired' : device.status;
      var pill = h('span', { className: 'pill pill-' + (['online', 'offline', 'expired'].indexOf(status) >= 0 ? status : 'other'), text: fmt.status(status) });
      var cell = h('td', { className: 'col-status' }, pill);
      if (status !== 'expired' && remaining < DAY_SECONDS) {
        cell.appendChild(h('span', { className: 'pill pill-warn', text: t('devices.expiringSoon') }));
      }
      return cell;
    }

    function row(device) {
      var remaining = app.remainingSeconds(device);
      var canUse = selectable(device);
      var check = h('input', {
        attrs: {
          type: 'checkbox',
          disabled: !canUse,
          title: canUse ? t('devices.select') : t('devices.expiredNoSelect'),
          'aria-label': (canUse ? t('devices.select') : t('devices.expiredNoSelect')) + ': ' +
            (device.alias_name || device.device_id || device.pad_code),
        },
        on: {
          change: function () {
            app.setSelected(device.service_id, check.checked);
            update();
          },
        },
      });
      check.checked = canUse && app.state.selected.has(device.service_id);
      var tr = h('tr', {
        className: (check.checked ? 'selected' : '') + (canUse ? '' : ' row-expired'),
        dataset: { serviceId: device.service_id },
        on: {
          dblclick: function (event) {
            if (canUse && !event.target.closest('button, input')) {
              app.openDevice(device);
            }
          },
        },
      }, [
        h('td', { className: 'col-check' }, check),
        h('td', { className: 'col-device' }, h('div', { className: 'device-cell' }, [
          h('span', { className: 'device-avatar' }, icon('devices')),
          h('span', { className: 'device-names' }, [
            h('span', { className: 'device-alias', text: device.alias_name || t('devices.unnamed') }),
            h('span', { className: 'device-id', text: device.device_id || device.pad_code }),
          ]),
        ])),
        statusCell(device),
        h('td', { className: 'col-pay', text: fmt.payMode(device.pay_mode) }),
        h('td', { className: 'col-remaining' + (remaining < DAY_SECONDS ? ' warn' : ''), text: fmt.remaining(remaining) }),
        h('td', { className: 'col-expires', text: device.expire_time }),
        h('td', { className: 'col-actions' }, h('div', { className: 'row-actions' }, [
          h('button', {
            className: 'btn btn-primary btn-small',
            attrs: { type: 'button', 'data-action': 'open', disabled: !canUse },
            on: {
              click: function () {
                app.openDevice(device);
              },
            },
          }, [icon('play'), h('span', { text: t('devices.open') })]),
          h('button', {
            className: 'btn-icon',
            attrs: { type: 'button', 'data-action': 'open-web', title: t('devices.openWeb'), disabled: !canUse },
            on: {
              click: function () {
                app.openWebDevice(device);
              },
            },
          }, icon('window')),
          h('button', {
            className: 'btn-icon',
            attrs: { type: 'button', 'data-action': 'rename', title: t('devices.rename') },
            on: {
              click: function () {
                askRename(app, device);
              },
            },
          }, icon('edit')),
          h('button', {
            className: 'btn-icon',
            attrs: { type: 'button', 'data-action': 'renew', title: t('devices.renew') },
            on: {
              click: function () {
                askRenew(app, device);
              },
            },
          }, icon('clock')),
        ])),
      ]);
      return tr;
    }

    function update() {
      var state = app.state;
      var devices = state.devices;
      var online = 0;
      var soon = 0;
      var expired = 0;
      devices.forEach(function (device) {
        var remaining = app.remainingSeconds(device);
        if (remaining <= 0 || device.status === 'expired') {
          expired += 1;
        } else {
          if (device.status === 'online') {
            online += 1;
          }
          if (remaining < DAY_SECONDS) {
            soon += 1;
          }
        }
      });
      count.textContent = state.loaded ? t('devices.count', { n: devices.length }) : t('devices.loading');
      Kavio.dom.clear(stats);
      stats.appendChild(statCard(t('devices.stat.total'), devices.length, 'total'));
      stats.appendChild(statCard(t('devices.stat.online'), online, 'online'));
      stats.appendChild(statCard(t('devices.stat.soon'), soon, 'soon'));
      stats.appendChild(statCard(t('devices.stat.expired'), expired, 'expired'));

      if (state.clusterOpen) {
        banner.hidden = false;
        Kavio.dom.clear(banner);
        banner.appendChild(icon('layers'));
        banner.appendChild(h('span', { text: state.openGroup && state.openGroup.label ? t('devices.groupRunningNamed', { name: state.openGroup.label }) : t('devices.groupRunning') }));
      } else {
        banner.hidden = true;
      }

      staleNotice.hidden = !(state.listError && devices.length);
      if (!staleNotice.hidden) {
        Kavio.dom.clear(staleNotice);
        staleNotice.appendChild(icon('alert'));
        staleNotice.appendChild(h('span', { className: 'list-notice-text', text: t('devices.stale', { reason: state.listError }) }));
        staleNotice.appendChild(h('button', {
          className: 'btn btn-ghost btn-small',
          attrs: { type: 'button' },
          text: t('common.retry'),
          on: {
            click: function () {
              app.refresh(true);
            },
          },
        }));
      }

      var shown = visibleDevices();
      Kavio.dom.clear(body);
      shown.forEach(function (device) {
        body.appendChild(row(device));
      });
      var selectableShown = shown.filter(selectable);
      selectAll.checked = selectableShown.length > 0 && selectableShown.every(function (device) {
        return state.selected.has(device.service_id);
      });
      selectAll.disabled = selectableShown.length === 0;

      var selected = app.selectedDevices().length;
      selectionInfo.textContent = selected ? t('devices.selected', { n: selected }) : t('devices.selectHint');
      groupButton.querySelector('.btn-label').textContent = state.clusterOpen ? t('devices.groupOpen') : t('devices.startGroup', { n: selected });
      groupButton.disabled = state.clusterOpen || selected < 2;
      groupButton.title = state.clusterOpen ? t('devices.groupOpenHint') : selected < 2 ? t('devices.needTwo') : '';
      saveGroupButton.disabled = selected < 2;

      Kavio.dom.clear(placeholder);
      placeholder.hidden = true;
      tableWrap.hidden = shown.length === 0;
      if (state.listError && !devices.length) {
        placeholder.hidden = false;
        placeholder.className = 'placeholder placeholder-error';
        placeholder.appendChild(icon('alert'));
        placeholder.appendChild(h('p', { text: state.listError }));
        placeholder.appendChild(h('button', {
          className: 'btn btn-ghost',
          attrs: { type: 'button' },
          text: t('common.retry'),
          on: {
            click: function () {
              app.refresh(true);
            },
          },
        }));
      } else if (!state.loaded) {
        placeholder.hidden = false;
        placeholder.className = 'placeholder';
        placeholder.appendChild(h('span', { className: 'spinner' }));
        placeholder.appendChild(h('p', { text: t('devices.loading') }));
      } else if (!shown.length) {
        placeholder.hidden = false;
        placeholder.className = 'placeholder';
        placeholder.appendChild(icon('devices'));
        placeholder.appendChild(h('p', { text: devices.length ? t('devices.noMatch') : t('devices.empty') }));
        if (devices.length && filter !== 'total') {
          placeholder.appendChild(h('button', {
            className: 'btn btn-ghost btn-small',
            attrs: { type: 'button' },
            text: t('devices.showAll'),
            on: {
              click: function () {
                filter = 'total';
                update();
              },
            },
          }));
        }
      }
    }

    return {
      root: root,
      update: update,
      focusSearch: function () {
        search.focus();
        search.select();
      },
    };
  }

  function askRename(app, device) {
    var t = Kavio.i18n.t;
    var input = h('input', { className: 'text-input', attrs: { id: 'rename-input', type: 'text', maxlength: 40, spellcheck: 'false' } });
    input.value = device.alias_name;
    var counter = h('span', { className: 'field-hint' });
    function updateCounter() {
      counter.textContent = t('rename.counter', { n: input.value.trim().length, max: 40 });
    }
    input.addEventListener('input', updateCounter);
    updateCounter();
    var dlg = Kavio.ui.dialog({
      title: t('rename.title'),
      body: [h('p', { className: 'dialog-text', text: t('rename.text', { id: device.device_id || device.pad_code }) }), input, counter],
      actions: [
        { label: t('common.cancel') },
        {
          label: t('common.save'),
          kind: 'primary',
          role: 'confirm',
          onClick: function (dlg) {
            var name = input.value.trim();
            if (name.length < 1 || name.length > 40) {
              dlg.setError(t('rename.invalid'));
              return false;
            }
            return Kavio.api.renameDevice(device.service_id, name).then(function (record) {
              app.replaceDevice(record, { alias_name: name, service_id: device.service_id });
              Kavio.ui.toast(t('rename.done'), 'success');
            });
          },
        },
      ],
    });
    input.addEventListener('input', function () {
      dlg.setError('');
    });
    input.select();
  }

  function askRenew(app, device) {
    var t = Kavio.i18n.t;
    var days = 30;
    var choices = h('div', { className: 'chips' });
    var custom = h('input', { className: 'text-input text-input-small', attrs: { id: 'renew-days', type: 'number', min: 1, max: 365, step: 1 } });
    custom.value = String(days);
    function select(n) {
      days = n;
      custom.value = String(n);
      Array.prototype.forEach.call(choices.children, function (chip) {
        chip.classList.toggle('active', Number(chip.dataset.days) === n);
      });
    }
    [7, 30, 90, 180, 365].forEach(function (n) {
      choices.appendChild(h('button', {
        className: 'chip',
        attrs: { type: 'button' },
        dataset: { days: n },
        text: t('renew.days', { n: n }),
        on: {
          click: function () {
            select(n);
          },
        },
      }));
    });
    custom.addEventListener('input', function () {
      select(parseInt(custom.value, 10) || 0);
    });
    select(days);
    Kavio.ui.dialog({
      title: t('renew.title'),
      body: [
        h('p', { className: 'dialog-text', text: t('renew.text', { name: device.alias_name || device.device_id }) }),
        h('p', { className: 'dialog-text muted', text: t('renew.current', { time: device.expire_time || '-' }) }),
        choices,
        h('label', { className: 'inline-field' }, [h('span', { text: t('renew.custom') }), custom, h('span', { text: t('renew.daysUnit') })]),
      ],
      actions: [
        { label: t('common.cancel') },
        {
          label: t('renew.confirm'),
          kind: 'primary',
          role: 'confirm',
          onClick: function (dlg) {
            var n = Number(custom.value);
            if (!Number.isInteger(n) || n < 1 || n > 365) {
              dlg.setError(t('renew.invalid'));
              return false;
            }
            return Kavio.api.renewDevice(device.service_id, n).then(function (record) {
              var updated = app.replaceDevice(record, null);
              Kavio.ui.toast(t('renew.done', { time: updated ? updated.expire_time : '' }), 'success');
              app.refresh(false);
            });
          },
        },
      ],
    });
  }

  function askGroupName(app) {
    var t = Kavio.i18n.t;
    var devices = app.selectedDevices();
    var input = h('input', { className: 'text-input', attrs: { id: 'group-name-input', type: 'text', maxlength: 40, spellcheck: 'false', placeholder: t('groups.namePlaceholder') } });
    Kavio.ui.dialog({
      title: t('groups.saveTitle'),
      body: [h('p', { className: 'dialog-text', text: t('groups.saveText', { n: devices.length }) }), input],
      actions: [
        { label: t('common.cancel') },
        {
          label: t('common.save'),
          kind: 'primary',
          role: 'confirm',
          onClick: function (dlg) {
            var name = input.value.trim();
            if (name.length < 1 || name.length > 40) {
              dlg.setError(t('groups.nameInvalid'));
              return false;
            }
            return Kavio.api.createGroup(name, devices.map(function (d) {
              return d.service_id;
            })).then(function () {
              Kavio.ui.toast(t('groups.saved', { name: name }), 'success');
              app.refreshGroups();
            });
          },
        },
      ],
    });
  }

  Kavio.deviceView = { create: create };
})();
