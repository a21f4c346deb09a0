#pragma once

#include <QString>

class SingleController;

namespace devicewindow {

// Applies for serviceId in window, shows it and waits until it streams and holds its first picture.
// False when any of that did not happen within waitMs. GUI thread; runs the event loop while waiting.
bool startStreaming(SingleController* window, const QString& serviceId, int waitMs);

// Starts window for a benchmark's long run: standby off, shown centred on the primary screen, then
// applied for serviceId; waits until it streams and has published its first frame. False when that
// did not happen within waitMs. GUI thread; runs the event loop while waiting.
bool startForMeasuring(SingleController* window, const QString& serviceId, int waitMs);

} // namespace devicewindow
