#pragma once

#include <QMetaType>

// What a streaming session shows: no video (standby), the full interactive stream, or the small
// low-rate stream of a group-control tile.
enum SessionMode
{
    Standby = 0,
    Interactive = 1,
    Tile = 2
};

Q_DECLARE_METATYPE(SessionMode)
