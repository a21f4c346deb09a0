/*
 * Turns off X11's GL integration through the environment, keeping a user's value.
 */
#include "web/softwarerendering.h"

#include <QByteArray>
#include <QtGlobal>

void SoftwareRendering::configure()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
}
