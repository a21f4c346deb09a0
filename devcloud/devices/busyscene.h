#pragma once

#include "devices/phonestate.h"

class QPainter;

// The busy content a phone can show in place of its apps (a developer setting), so that a stream
// carries what games and videos make of it: every frame changes the whole screen, with detail the
// encoder cannot predict from the frame before. Game: a landscape of coloured tiles scrolling
// diagonally under moving sprites and a score. Video: a panning, rotating noise texture under
// drifting colour washes, like footage of a hand-held camera. Both are a pure function of the
// frame tick, painted over the whole 720 x 1280 portrait screen. Textures are made once per process,
// by the first caller; thread-safe.
class BusyScene
{
public:
    // The frame rate the phone animates its busy content at.
    static constexpr int kFps = 60;

    static void paint(QPainter& painter, PhoneState::Content content, int tick);

private:
    static void paintGame(QPainter& painter, int tick);
    static void paintVideo(QPainter& painter, int tick);
};
