/*
 * Turns off X11's GL integration and gives Qt Quick a matching backend.
 */
#include "web/softwarerendering.h"

#include <QByteArray>
#include <QtGlobal>

void SoftwareRendering::configure()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    // Read back, so a user's own "none" also brings software drawing.
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none" && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
}
