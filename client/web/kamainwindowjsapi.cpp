#include "web/kamainwindowjsapi.h"

KaMainWindowJsApi::KaMainWindowJsApi(QWebEngineView* view) : KaJsApi(view) {}

KaMainWindowJsApi::~KaMainWindowJsApi() = default;
