// Sign-in page of the small (300 x 488) window.
(function () {
  'use strict';
  var Kavio = (window.Kavio = window.Kavio || {});
  var h = Kavio.dom.h;
  var icon = Kavio.dom.icon;
  var draftUser = '';

  // Renders the sign-in form into root. onSignedIn(data) receives the service's login data.
  // notice: an optional message shown above the form (for example, why the session ended).
  function render(root, options) {
    var t = Kavio.i18n.t;
    var userInput = h('input', {
      attrs: { id: 'login-user', type: 'text', autocomplete: 'username', spellcheck: 'false', maxlength: 64, placeholder: t('login.userPlaceholder') },
    });
    userInput.value = draftUser || Kavio.store.lastUserName();
    var passwordInput = h('input', {
      attrs: { id: 'login-password', type: 'password', autocomplete: 'current-password', maxlength: 128, placeholder: t('login.passwordPlaceholder') },
    });
    var reveal = h('button', {
      className: 'field-addon',
      attrs: { type: 'button', title: t('login.showPassword'), tabindex: '-1' },
      on: {
        click: function () {
          var hidden = passwordInput.type === 'password';
          passwordInput.type = hidden ? 'text' : 'password';
          reveal.classList.toggle('active', hidden);
        },
      },
    }, icon('eye'));
    var message = h('p', { className: 'login-message', attrs: { id: 'login-message', role: 'alert' } });
    var submit = h('button', { className: 'btn btn-primary btn-block', attrs: { id: 'login-submit', type: 'submit' }, text: t('login.submit') });

    function showMessage(text, kind) {
      message.textContent = text || '';
      message.className = 'login-message' + (text ? ' login-message-' + (kind || 'error') : '');
    }

    var form = h('form', {
      className: 'login-form',
      attrs: { novalidate: true, autocomplete: 'on' },
      on: {
        submit: function (event) {
          event.preventDefault();
          var userName = userInput.value.trim();
          var password = passwordInput.value;
          if (!userName) {
            showMessage(t('login.needUser'));
            userInput.focus();
            return;
          }
          if (!password) {
            showMessage(t('login.needPassword'));
            passwordInput.focus();
            return;
          }
          showMessage('');
          submit.disabled = true;
          submit.textContent = t('login.busy');
          form.classList.add('busy');
          Kavio.api.login(userName, password).then(function (data) {
            if (!data || typeof data.access_token !== 'string' || !data.access_token) {
              throw new Kavio.api.ApiError('format', 0, t('error.format'));
            }
            options.onSignedIn({
              accessToken: data.access_token,
              loginId: String(data.login_id === undefined || data.login_id === null ? '' : data.login_id),
              userName: typeof data.user_name === 'string' && data.user_name ? data.user_name : userName,
            });
          }).catch(function (error) {
            Kavio.bridge.log('sign-in failed: ' + (error.kind || 'script') + ' ' + (error.code || 0));
            submit.disabled = false;
            submit.textContent = t('login.submit');
            form.classList.remove('busy');
            showMessage(error && error.message ? error.message : String(error));
            passwordInput.select();
          });
        },
      },
    }, [
      h('label', { className: 'field' }, [
        h('span', { className: 'field-label', text: t('login.user') }),
        h('span', { className: 'field-box' }, [icon('user', 'field-icon'), userInput]),
      ]),
      h('label', { className: 'field' }, [
        h('span', { className: 'field-label', text: t('login.password') }),
        h('span', { className: 'field-box' }, [icon('lock', 'field-icon'), passwordInput, reveal]),
      ]),
      message,
      submit,
    ]);

    var langSelect = Kavio.i18n.languageSelect('lang-select lang-select-small', function (code) {
      // The form is drawn again in the new language; the account name typed so far stays.
      draftUser = userInput.value;
      options.onLanguage(code);
    });

    Kavio.dom.clear(root);
    root.className = 'layout-login';
    root.appendChild(Kavio.ui.titleBar({ title: t('app.name'), maximizable: false, className: 'titlebar-login' }));
    root.appendChild(h('main', { className: 'login-body' }, [
      h('div', { className: 'login-hero' }, [
        h('div', { className: 'hero-mark' }, icon('logo')),
        h('h1', { className: 'login-title', text: t('login.title') }),
        h('p', { className: 'login-subtitle', text: t('login.subtitle') }),
      ]),
      form,
      h('footer', { className: 'login-footer' }, [
        h('span', { className: 'login-version', attrs: { id: 'login-version' }, text: Kavio.appVersion ? 'v' + Kavio.appVersion : '' }),
        h('span', { className: 'footer-lang' }, [icon('globe'), langSelect]),
      ]),
    ]));
    if (options.notice) {
      showMessage(options.notice, 'info');
    }
    (userInput.value ? passwordInput : userInput).focus();
  }

  Kavio.loginView = { render: render };
})();
