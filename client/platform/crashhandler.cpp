/*
 * Builds the dump folder path and the dump file name, whose zero-padded fields, largest unit
 * first, sort by time.
 */
#include "platform/crashhandler.h"

#include <QStandardPaths>

QString CrashHandler::dumpDirPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/dump");
}

QString CrashHandler::dumpFileName(int year, int month, int day, int hour, int minute, int second)
{
    return QString::asprintf("dump-%.4d%.2d%.2d-%.2d%.2d%.2d.dmp", year, month, day, hour, minute, second);
}
