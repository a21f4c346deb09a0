// The device page (#/deviceWin/?deviceId=..&serviceId=..&...), shown by the client's web device
// window. It describes the device while the client streams it natively.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;

  function params() {
    var hash = window.location.hash || '';
    var index = hash.indexOf('?');
    return new URLSearchParams(index >= 0 ? hash.slice(index + 1) : '');
  }

  function render(root) {
    var t = Kavio.i18n.t;
    var query = params();
    var alias = query.get('aliasName') || '';
    var rows = [
      [t('devicePage.deviceId'), query.get('deviceId') || '-'],
      [t('devicePage.serviceId'), query.get('serviceId') || '-'],
      [t('devices.col.payMode'), Kavio.i18n.payMode(query.get('payMode') || '') || '-'],
    ];
    Kavio.dom.clear(root);
    root.className = 'layout-device';
    root.appendChild(h('main', { className: 'device-page' }, h('div', { className: 'device-card' }, [
      h('div', { className: 'device-visual' }, icon('devices')),
      h('h1', { className: 'device-title', attrs: { id: 'device-title' }, text: alias || t('devices.unnamed') }),
      h('p', { className: 'device-subtitle', text: t('devicePage.text') }),
      h('dl', { className: 'device-facts' }, rows.map(function (pair) {
        return h('div', { className: 'fact' }, [h('dt', { text: pair[0] }), h('dd', { text: pair[1] })]);
      })),
    ])));
  }

  Kavio.devicePage = {
    matches: function () {
      return (window.location.hash || '').indexOf('#/deviceWin/') === 0;
    },
    render: render,
  };
})();
