/*
 * Names the shell-script installer and launches it detached through the shell.
 */
#include "platform/installerplatform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

QString InstallerPlatform::fileSuffix()
{
    return QStringLiteral(".sh");
}

bool InstallerPlatform::startDetached(const QString& path)
{
    // The script path must come first: sh passes whatever follows it to the script.
    const QStringList arguments{path, QStringLiteral("--wait-pid"),
                                QString::number(QCoreApplication::applicationPid())};
    return QProcess::startDetached(QStringLiteral("/bin/sh"), arguments);
}
