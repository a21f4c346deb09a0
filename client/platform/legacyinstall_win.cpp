/*
 * Looks up the product's uninstall entry of the current user and starts the quiet uninstaller
 * named there.
 */
#include "platform/legacyinstall.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QStringList>

namespace {

const char kUninstallKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The product's uninstall entry (its uninstall GUID).
const char kProductEntry[] = "3a7e1b90-6c25-5d4f-8e13-c07a92f4b6e1";

} // namespace

void LegacyInstall::removeLeftover(QObject* parent)
{
    QSettings registry(QString::fromLatin1(kUninstallKey), QSettings::NativeFormat);
    registry.beginGroup(QString::fromLatin1(kProductEntry));
    // A missing entry or value reads as an empty string, which ends the call below.
    const QString uninstaller = registry.value(QStringLiteral("QuietUninstallString")).toString();
    registry.endGroup();
    if (uninstaller.isEmpty())
        return;

    // Being a child, the object is deleted with its parent; destroying a QProcess kills a process
    // still running.
    auto* process = new QProcess(parent ? parent : QCoreApplication::instance());
    process->start(uninstaller, {QStringLiteral("/currentuser"), QStringLiteral("/S")}, QIODevice::ReadWrite);
}
