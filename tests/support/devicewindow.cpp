/*
 * Brings a device window to a live stream, for an ordinary test or for a measuring run.
 */
#include "support/devicewindow.h"

#include "session/singlecontroller.h"
#include "session/videoview.h"
#include "widgets/kawindowbase.h"

#include <QTest>

namespace devicewindow {

bool startStreaming(SingleController* window, const QString& serviceId, int waitMs)
{
    window->applyDevice(serviceId);
    window->show();
    // Each wait has its own limit: QTest's default for the exposure, then waitMs for the stream
    // and waitMs again for the first picture.
    return QTest::qWaitForWindowExposed(window) &&
           QTest::qWaitFor([window] { return window->isStreaming(); }, waitMs) &&
           QTest::qWaitFor([window] { return !window->videoView()->lastFrame().isNull(); }, waitMs);
}

bool startForMeasuring(SingleController* window, const QString& serviceId, int waitMs)
{
    window->setStandbyTime(0);
    window->show();
    moveToScreenCenter(window);
    window->applyDevice(serviceId);
    return QTest::qWaitFor(
        [window] { return window->isStreaming() && window->videoView()->framesPublished() > 0; }, waitMs);
}

} // namespace devicewindow
