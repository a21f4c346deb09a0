// Entry point: starts the page once the document is parsed.
(function () {
  'use strict';
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', window.Kavio.start);
  } else {
    window.Kavio.start();
  }
})();
