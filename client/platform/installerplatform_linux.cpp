#include "platform/installerplatform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

QString InstallerPlatform::fileSuffix()
{
    return QStringLiteral(".sh");
}

bool InstallerPlatform::startDetached(const QString& path, AfterInstall after)
{
    QStringList arguments{path, QStringLiteral("--wait-pid"),
                          QString::number(QCoreApplication::applicationPid())};
    if (after == AfterInstall::StayClosed) {
        arguments << QStringLiteral("--no-launch");
    }
    return QProcess::startDetached(QStringLiteral("/bin/sh"), arguments);
}
