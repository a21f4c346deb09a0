/*
 * Keeps one text value in an INI file, opening fresh settings on each call, so nothing is cached
 * here between calls. Reading and writing share the same path, group and key, which is how read()
 * finds what write() stored.
 */
#include "keymap/localschemestore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char* const kGroup = "config";
const char* const kKey = "keyboardmap_config";

QString appDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

QString LocalSchemeStore::filePath()
{
    return appDataDir() + QStringLiteral("/config/config.ini");
}

QString LocalSchemeStore::read()
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    return settings.value(QLatin1String(kKey)).toString();
}

bool LocalSchemeStore::write(const QString& text)
{
    QDir().mkpath(appDataDir() + QStringLiteral("/config"));
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QLatin1String(kKey), text);
    settings.endGroup();
    // Pushes the value to disk now, so that status() reports this write's outcome.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
