/*
 * Keeps one scheme text in an INI file through QSettings. Reading and writing apply the same
 * length limit, so a text that write() accepts is not dropped by read() for its size.
 */
#include "keymap/localschemestore.h"

#include "keymap/keymaplogging.h"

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
    const QString text = settings.value(QLatin1String(kKey)).toString();
    if (text.size() > kMaxValueChars) {
        qCWarning(lcKeymap) << "the saved scheme of" << text.size()
                            << "characters is beyond the bounds and is not used";
        return QString();
    }
    return text;
}

bool LocalSchemeStore::write(const QString& text)
{
    // Refused before the file is opened, so the value saved earlier stays in place.
    if (text.size() > kMaxValueChars) {
        return false;
    }
    QDir().mkpath(appDataDir() + QStringLiteral("/config"));
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QLatin1String(kKey), text);
    settings.endGroup();
    // setValue() changes only the settings object's memory; sync() writes the file now, so that
    // status() can report a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
