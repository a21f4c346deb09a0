// Shared page components: the window title bar, dialogs and toasts.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;
  var t = function (key, vars) {
    return Kavio.i18n.t(key, vars);
  };

  var windowState = { maximized: false };
  var maxButtons = [];

  // Page function: the client tells the page whether its window is maximised (1) or not (0), after
  // every change (also by F11) and when the page has loaded.
  window.windowMaximized = function (maximized) {
    windowState.maximized = Number(maximized) === 1;
    maxButtons = maxButtons.filter(function (button) {
      return button.isConnected;
    });
    maxButtons.forEach(updateMaximizeButton);
  };

  function toggleMaximized(button) {
    windowState.maximized = !windowState.maximized;
    Kavio.bridge.call(windowState.maximized ? 'maximizeWindow' : 'restoreWindow');
    updateMaximizeButton(button);
  }

  function updateMaximizeButton(button) {
    if (!button) {
      return;
    }
    Kavio.dom.clear(button);
    button.appendChild(icon(windowState.maximized ? 'restore' : 'maximize'));
    button.title = windowState.maximized ? t('window.restore') : t('window.maximize');
  }

  // Dragging the bar moves the native window by the pointer's screen offsets, one moveWindow
  // per animation frame at most.
  function makeDraggable(bar) {
    var last = null;
    var dx = 0;
    var dy = 0;
    var scheduled = false;

    function flush() {
      scheduled = false;
      if (dx !== 0 || dy !== 0) {
        Kavio.bridge.call('moveWindow', { x: dx, y: dy });
        dx = 0;
        dy = 0;
      }
    }
    function onMove(event) {
      if (!last) {
        return;
      }
      dx += event.screenX - last.x;
      dy += event.screenY - last.y;
      last = { x: event.screenX, y: event.screenY };
      if (!scheduled) {
        scheduled = true;
        window.requestAnimationFrame(flush);
      }
    }
    function onUp(event) {
      // Moves may be coalesced; the release carries the final pointer position.
      onMove(event);
      last = null;
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
      flush();
    }
    bar.addEventListener('mousedown', function (event) {
      if (event.button !== 0 || windowState.maximized || event.target.closest('button, input, select, a')) {
        return;
      }
      event.preventDefault();
      last = { x: event.screenX, y: event.screenY };
      document.addEventListener('mousemove', onMove);
      document.addEventListener('mouseup', onUp);
    });
  }

  // The page's own title bar. options: {title, maximizable, className, extra (node)}.
  function titleBar(options) {
    var maxButton = null;
    var buttons = [
      h('button', {
        className: 'win-btn',
        attrs: { type: 'button', title: t('window.minimize'), 'data-action': 'minimize' },
        on: {
          click: function () {
            Kavio.bridge.call('minimizeWindow');
          },
        },
      }, icon('minimize')),
    ];
    if (options.maximizable) {
      maxButton = h('button', {
        className: 'win-btn',
        attrs: { type: 'button', 'data-action': 'maximize' },
        on: {
          click: function () {
            toggleMaximized(maxButton);
          },
        },
      });
      updateMaximizeButton(maxButton);
      maxButtons.push(maxButton);
      buttons.push(maxButton);
    }
    buttons.push(h('button', {
      className: 'win-btn win-close',
      attrs: { type: 'button', title: t('window.close'), 'data-action': 'close' },
      on: {
        click: function () {
          Kavio.bridge.call('closeWindow');
        },
      },
    }, icon('close')));

    var bar = h('header', { className: 'titlebar ' + (options.className || '') }, [
      h('div', { className: 'titlebar-brand' }, [h('span', { className: 'brand-mark' }, icon('logo')), h('span', { className: 'titlebar-title', text: options.title })]),
      h('div', { className: 'titlebar-fill' }, options.extra || null),
      h('div', { className: 'titlebar-buttons' }, buttons),
    ]);
    makeDraggable(bar);
    if (options.maximizable) {
      bar.addEventListener('dblclick', function (event) {
        if (!event.target.closest('button, input, select, a')) {
          toggleMaximized(maxButton);
        }
      });
    }
    return bar;
  }

  var toastHost = null;

  // A short message at the bottom of the page; kind is "info", "success" or "error".
  function toast(text, kind) {
    if (!toastHost || !document.body.contains(toastHost)) {
      toastHost = h('div', { className: 'toast-host', attrs: { 'aria-live': 'polite' } });
      document.body.appendChild(toastHost);
    }
    kind = kind || 'info';
    var item = h('div', { className: 'toast toast-' + kind, attrs: { role: kind === 'error' ? 'alert' : 'status' } }, [
      icon(kind === 'error' ? 'alert' : kind === 'success' ? 'check' : 'info'),
      h('span', { text: text }),
    ]);
    toastHost.appendChild(item);
    setTimeout(function () {
      item.classList.add('toast-leaving');
      setTimeout(function () {
        item.remove();
      }, 300);
    }, kind === 'error' ? 5000 : 3000);
  }

  // A modal dialog. options: {title, body (nodes), actions: [{label, kind, onClick}]}.
  // onClick may return a promise (the dialog stays busy until it settles) or false (stays open).
  // Returns {close, setError, root}.
  var dialogCount = 0;
  function dialog(options) {
    dialogCount += 1;
    var titleId = 'dialog-title-' + dialogCount;
    var errorLine = h('p', { className: 'dialog-error', attrs: { role: 'alert' } });
    var actionRow = h('div', { className: 'dialog-actions' });
    var card = h('div', { className: 'dialog', attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': titleId } }, [
      h('h2', { className: 'dialog-title', attrs: { id: titleId }, text: options.title }),
      h('div', { className: 'dialog-body' }, options.body || null),
      errorLine,
      actionRow,
    ]);
    var overlay = h('div', { className: 'dialog-overlay' }, card);
    var api = {
      root: overlay,
      close: function () {
        document.removeEventListener('keydown', onKey);
        overlay.remove();
      },
      setError: function (text) {
        errorLine.textContent = text || '';
      },
    };
    var buttons = [];
    (options.actions || []).forEach(function (action) {
      var button = h('button', {
        className: 'btn ' + (action.kind === 'primary' ? 'btn-primary' : action.kind === 'danger' ? 'btn-danger' : 'btn-ghost'),
        attrs: { type: 'button', 'data-role': action.role || null },
        text: action.label,
        on: {
          click: function () {
            run(action);
          },
        },
      });
      buttons.push(button);
      actionRow.appendChild(button);
    });
    function setBusy(busy) {
      buttons.forEach(function (b) {
        b.disabled = busy;
      });
      card.classList.toggle('busy', busy);
    }
    function run(action) {
      api.setError('');
      var result = action.onClick ? action.onClick(api) : undefined;
      if (result && typeof result.then === 'function') {
        setBusy(true);
        result.then(function (keepOpen) {
          setBusy(false);
          if (keepOpen !== false) {
            api.close();
          }
        }, function (error) {
          setBusy(false);
          api.setError(error && error.message ? error.message : String(error));
        });
      } else if (result !== false) {
        api.close();
      }
    }
    function onKey(event) {
      if (event.key === 'Escape') {
        api.close();
      } else if (event.key === 'Enter' && options.submitOnEnter !== false) {
        var primary = (options.actions || []).filter(function (a) {
          return a.kind === 'primary' || a.kind === 'danger';
        })[0];
        if (primary && !card.classList.contains('busy')) {
          event.preventDefault();
          run(primary);
        }
      }
    }
    overlay.addEventListener('mousedown', function (event) {
      if (event.target === overlay) {
        api.close();
      }
    });
    document.addEventListener('keydown', onKey);
    document.body.appendChild(overlay);
    var focusable = card.querySelector('input, select, textarea') || buttons[buttons.length - 1];
    if (focusable) {
      focusable.focus();
    }
    return api;
  }

  Kavio.ui = {
    titleBar: titleBar,
    toast: toast,
    dialog: dialog,
    windowState: windowState,
  };
})();
