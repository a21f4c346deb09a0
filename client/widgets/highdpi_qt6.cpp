/*
 * Sets the process-wide rounding policy, which has to precede QGuiApplication's construction.
 */
#include "widgets/highdpi.h"

#include <QGuiApplication>

void HighDpi::configure()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
