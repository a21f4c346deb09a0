/*
 * Runs cpack on the build folder and finds the resulting package by its file name pattern.
 */
#include "packagebuilder.h"

#include <QDir>
#include <QProcess>

QString PackageBuilder::build(const QString& generator, const QString& outDir, QString* error)
{
    const QString buildDir = qEnvironmentVariable("KAVIO_BUILD_DIR");
    QProcess cpack;
    cpack.setWorkingDirectory(buildDir);
    cpack.setProcessChannelMode(QProcess::MergedChannels);
    cpack.start(QStringLiteral("cpack"),
                {QStringLiteral("--config"), buildDir + QStringLiteral("/CPackConfig.cmake"),
                 QStringLiteral("-G"), generator, QStringLiteral("-B"), outDir});
    // waitForFinished() also returns false if cpack cannot start or takes over four minutes;
    // merged channels put its error output into the message.
    if (!cpack.waitForFinished(240000) || cpack.exitStatus() != QProcess::NormalExit ||
        cpack.exitCode() != 0) {
        *error =
            QStringLiteral("cpack %1 failed: %2").arg(generator, QString::fromLocal8Bit(cpack.readAll()));
        return QString();
    }
    const QString pattern =
        generator == QLatin1String("DEB") ? QStringLiteral("*.deb") : QStringLiteral("Kavio_Setup_*.sh");
    const QStringList found = QDir(outDir).entryList({pattern}, QDir::Files);
    // Exactly one match is accepted, so a package left in outDir under another name by an earlier
    // run makes the build fail.
    if (found.size() != 1) {
        *error = QStringLiteral("cpack %1 made %2 packages").arg(generator).arg(found.size());
        return QString();
    }
    return QDir(outDir).filePath(found.first());
}
