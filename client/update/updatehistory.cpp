/*
 * Keeps one version string in an INI file and lets it only move forward. recordInstalled() reads
 * the present record through newestInstalled(), so a damaged one counts as absent and is
 * overwritten by the next valid version.
 */
#include "update/updatehistory.h"

#include "update/updatelogging.h"
#include "update/updaterules.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kNewestKey = QStringLiteral("newestInstalledVersion");

} // namespace

QString UpdateHistory::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/update.ini");
}

QString UpdateHistory::newestInstalled()
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    const QString stored = settings.value(kNewestKey).toString();
    if (!stored.isEmpty() && UpdateRules::parseVersion(stored).isEmpty()) {
        qCWarning(lcUpdate).noquote() << "ignoring a damaged record of the newest installed version";
        return QString();
    }
    return stored;
}

bool UpdateHistory::recordInstalled(const QString& version)
{
    const QVector<int> offered = UpdateRules::parseVersion(version);
    if (offered.isEmpty()) {
        return false;
    }
    const QString newest = newestInstalled();
    // An older or equal version is a success without a write: with 1.3.0 stored, recording 1.2.0
    // returns true and leaves 1.3.0.
    if (!newest.isEmpty() && UpdateRules::compareVersions(offered, UpdateRules::parseVersion(newest)) <= 0) {
        return true;
    }
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(kNewestKey, version);
    // Writes at once instead of at some later point, so that status() below can report a failed
    // write.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCWarning(lcUpdate).noquote()
            << "cannot record the installed version" << version << "in" << filePath();
        return false;
    }
    return true;
}
