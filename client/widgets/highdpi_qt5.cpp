/*
 * Switches on Qt 5's scaling attributes and the unrounded factor, which have to be set before
 * QGuiApplication is constructed.
 */
#include "widgets/highdpi.h"

#include <QGuiApplication>

void HighDpi::configure()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
