#pragma once

#include "web/kajsapi.h"

// The bridge object of the device page in a WebSingleController. Adds getSavePath to the base
// commands. Lives on the GUI thread; the page's view is its parent.
class WebSingleControllerJsApi : public KaJsApi
{
    Q_OBJECT

public:
    explicit WebSingleControllerJsApi(QWebEngineView* view);

public slots:
    // Asks the user where to save a screenshot (the native device window's window-modal save
    // dialog, ScreenCapture::askSavePath: the same proposed name, suffix and overwrite question)
    // and, once answered, answers {"savePath": path}, empty when cancelled. The hosting container
    // then accepts the page's next download, to exactly that path.
    void getSavePath(Context context);
};
