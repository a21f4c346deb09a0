#include "platform/installerplatform.h"

#include <QProcess>
#include <QStringList>

QString InstallerPlatform::fileSuffix()
{
    return QStringLiteral(".exe");
}

bool InstallerPlatform::startDetached(const QString& path, AfterInstall)
{
    return QProcess::startDetached(path, QStringList());
}
