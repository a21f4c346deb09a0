#pragma once

#include <QString>

class SingleController;

namespace devicewindow {

// Applies for serviceId in window, shows it and waits until it streams and holds its first picture.
// False when any of that did not happen within waitMs. GUI thread; runs the event loop while waiting.
bool startStreaming(SingleController* window, const QString& serviceId, int waitMs);

} // namespace devicewindow
