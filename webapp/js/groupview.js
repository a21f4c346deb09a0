// Saved groups: open one for group control or delete it.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;

  function create(app) {
    var t = Kavio.i18n.t;
    var list = h('div', { className: 'group-grid', attrs: { id: 'group-list' } });
    var count = h('p', { className: 'page-sub' });
    var root = h('section', { className: 'page page-groups' }, [
      h('div', { className: 'page-head' }, [
        h('div', null, [h('h1', { className: 'page-title', text: t('groups.title') }), count]),
        h('button', {
          className: 'btn btn-ghost',
          attrs: { type: 'button' },
          on: {
            click: function () {
              app.refreshGroups(true);
            },
          },
        }, [icon('refresh'), h('span', { text: t('devices.refresh') })]),
      ]),
      list,
    ]);

    function card(group) {
      var members = group.service_ids.map(function (id) {
        return app.deviceById(id);
      });
      var known = members.filter(Boolean);
      var chips = h('div', { className: 'member-chips' });
      known.slice(0, 6).forEach(function (device) {
        var expired = app.remainingSeconds(device) <= 0;
        chips.appendChild(h('span', { className: 'member-chip' + (expired ? ' member-expired' : ''), text: device.alias_name || device.device_id }));
      });
      if (known.length > 6) {
        chips.appendChild(h('span', { className: 'member-chip member-more', text: '+' + (known.length - 6) }));
      }
      return h('article', { className: 'group-card', dataset: { groupId: group.group_id } }, [
        h('div', { className: 'group-card-head' }, [
          h('span', { className: 'group-icon' }, icon('groups')),
          h('div', { className: 'group-names' }, [
            h('h3', { className: 'group-name', text: group.cc_group_name || t('groups.unnamed') }),
            h('span', { className: 'group-meta', text: t('groups.members', { n: group.service_ids.length }) }),
          ]),
        ]),
        chips,
        h('div', { className: 'group-card-actions' }, [
          h('button', {
            className: 'btn btn-primary btn-small',
            attrs: { type: 'button', 'data-action': 'open-group', disabled: app.state.clusterOpen },
            on: {
              click: function () {
                app.openSavedGroup(group);
              },
            },
          }, [icon('layers'), h('span', { text: t('groups.open') })]),
          h('button', {
            className: 'btn-icon',
            attrs: { type: 'button', 'data-action': 'delete-group', title: t('groups.delete') },
            on: {
              click: function () {
                confirmDelete(app, group);
              },
            },
          }, icon('trash')),
        ]),
      ]);
    }

    function update() {
      var groups = app.state.groups;
      count.textContent = app.state.clusterOpen ? t('devices.groupRunning') : t('groups.count', { n: groups.length });
      Kavio.dom.clear(list);
      if (app.state.groupError && !groups.length) {
        list.appendChild(h('div', { className: 'placeholder placeholder-error' }, [icon('alert'), h('p', { text: app.state.groupError })]));
        return;
      }
      if (!groups.length) {
        list.appendChild(h('div', { className: 'placeholder' }, [icon('groups'), h('p', { text: t('groups.empty') })]));
        return;
      }
      groups.forEach(function (group) {
        list.appendChild(card(group));
      });
      list.appendChild(h('article', { className: 'group-card group-hint' }, [
        h('span', { className: 'group-icon' }, icon('save')),
        h('h3', { className: 'group-hint-title', text: t('groups.hintTitle') }),
        h('p', { text: t('groups.hint') }),
        h('button', {
          className: 'btn btn-ghost btn-small',
          attrs: { type: 'button' },
          text: t('groups.toDevices'),
          on: {
            click: function () {
              app.showView('devices');
            },
          },
        }),
      ]));
    }

    return { root: root, update: update };
  }

  function confirmDelete(app, group) {
    var t = Kavio.i18n.t;
    Kavio.ui.dialog({
      title: t('groups.deleteTitle'),
      body: h('p', { className: 'dialog-text', text: t('groups.deleteText', { name: group.cc_group_name }) }),
      actions: [
        { label: t('common.cancel') },
        {
          label: t('groups.delete'),
          kind: 'danger',
          role: 'confirm',
          onClick: function () {
            return Kavio.api.deleteGroup(group.group_id).then(function () {
              Kavio.ui.toast(t('groups.deleted'), 'success');
              app.refreshGroups();
            });
          },
        },
      ],
    });
  }

  Kavio.groupView = { create: create };
})();
