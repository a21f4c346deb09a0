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
    // Asks the user where to save a screenshot (a modal file dialog proposing what the native device
    // window proposes) and answers {"savePath": path}, empty when cancelled; a name without a suffix
    // gets ".jpg", as in the native window. The hosting container then accepts the page's next
    // download, to exactly that path.
    void getSavePath(Context context);
};
