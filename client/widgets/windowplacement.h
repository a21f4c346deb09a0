#pragma once

#include <QRect>
#include <QString>

#include <optional>

// Where a top-level window stands, remembered per kind of window ("main", "device/<pad>", "group")
// in the client's config file, and every placement kept on a screen that exists: a window is
// never larger than the available area of its screen and never placed off it. GUI thread only.
class WindowPlacement
{
public:
    // `frame` (outer geometry) moved onto the screen that holds its centre (else the one it overlaps
    // most, else the primary one), shrunk to that screen's available area where it is larger.
    static QRect fitted(const QRect& frame);

    // `frame` of the same size centred on the primary screen, then fitted.
    static QRect centred(const QSize& frame);

    // Stores a window's outer geometry `frame` under `key`.
    static void remember(const QString& key, const QRect& frame);

    // The geometry stored under `key`, fitted to the screens there are now; none when nothing (or
    // nothing valid) is stored.
    static std::optional<QRect> recalled(const QString& key);

    // The config file the placements are stored in.
    static QString settingsFile();
};
