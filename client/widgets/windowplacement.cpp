#include "widgets/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr char kGroup[] = "windows";

QScreen* screenFor(const QRect& frame)
{
    if (QScreen* holding = QGuiApplication::screenAt(frame.center())) {
        return holding;
    }
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

QRect WindowPlacement::fitted(const QRect& frame)
{
    const QScreen* screen = screenFor(frame);
    if (!screen) {
        return frame;
    }
    const QRect area = screen->availableGeometry();
    QRect placed(frame.topLeft(), frame.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}

QRect WindowPlacement::centred(const QSize& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return QRect(QPoint(), frame);
    }
    const QRect area = screen->availableGeometry();
    return fitted(QRect(QPoint(area.x() + (area.width() - frame.width()) / 2,
                               area.y() + (area.height() - frame.height()) / 2),
                        frame));
}

QString WindowPlacement::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/config/config.ini");
}

void WindowPlacement::remember(const QString& key, const QRect& frame)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(key, frame);
}

std::optional<QRect> WindowPlacement::recalled(const QString& key)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    const QRect stored = settings.value(key).toRect();
    if (!stored.isValid() || stored.width() > 100000 || stored.height() > 100000) {
        return std::nullopt;
    }
    return fitted(stored);
}
