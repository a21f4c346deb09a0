#pragma once

#include <QMetaType>

// How a device screen is shown. Toggle with orientation ^ 3.
enum ScreenOrientation
{
    Landscape = 1,
    Portrait = 2
};

Q_DECLARE_METATYPE(ScreenOrientation)
