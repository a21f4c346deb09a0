/*
 * Turns each Qt message into one masked, time-stamped line and appends it to a file that stays
 * open for the life of the process. Construction prunes old files, fixes the day's path, opens the
 * file and then installs handleMessage, which does its work through the static formatLine and
 * maskSecrets. The handler reads no instance member; the file object and the mutex are what it
 * shares with the constructor.
 */
#include "app/logmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdlib>

namespace {

// The process-wide log file. Created on first use and deliberately never destroyed, so that
// messages logged while static objects are torn down at exit still find a valid object.
QFile& logFile()
{
    static QFile* file = new QFile;
    return *file;
}

QBasicMutex g_logMutex;

QLatin1String tagFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1String(" [DEBUG]: ");
    case QtInfoMsg:
        return QLatin1String(" [INFO]: ");
    case QtWarningMsg:
        return QLatin1String(" [WARNING]: ");
    case QtCriticalMsg:
        return QLatin1String(" [CRITICAL]: ");
    case QtFatalMsg:
        return QLatin1String(" [FATAL]: ");
    }
    return QLatin1String();
}

} // namespace

LogManager* LogManager::instance()
{
    static LogManager* manager = new LogManager;
    return manager;
}

QString LogManager::logDirPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/log");
}

LogManager::LogManager()
{
    // One clock reading serves both the age check and the file name, so the two cannot fall on
    // different days.
    const QDateTime now = QDateTime::currentDateTime();
    const QString dir = logDirPath();
    removeOldLogs(dir, now);
    m_filePath = dir + QLatin1Char('/') + now.toString(QStringLiteral("yyyy-MM-dd.log"));
    {
        QMutexLocker locker(&g_logMutex);
        logFile().setFileName(m_filePath);
        logFile().open(QIODevice::Append | QIODevice::Text);
    }
    // Installed last, so that no message reaches the handler before the attempt to open the file
    // is over.
    qInstallMessageHandler(handleMessage);
}

int LogManager::removeOldLogs(const QString& dirPath, const QDateTime& now)
{
    QDir dir(dirPath);
    if (!dir.exists())
        return 0;
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // daysTo counts midnights, not spans of 24 hours: a file changed on the 1st gives 7 on the
        // 8th and stays, then 8 on the 9th and goes.
        if (entry.lastModified().daysTo(now) > 7 && QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString LogManager::formatLine(QtMsgType type, const QString& message, const QDateTime& time)
{
    const QLatin1String tag = tagFor(type);
    // handleMessage takes the empty result as the sign to write nothing.
    if (tag.isEmpty())
        return QString();
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + tag + maskSecrets(message) +
           QLatin1Char('\n');
}

QString LogManager::maskSecrets(const QString& message)
{
    if (!message.contains(QLatin1String("token"), Qt::CaseInsensitive) &&
        !message.contains(QLatin1String("authorization"), Qt::CaseInsensitive))
        return message;
    // key, separator (with optional quotes and "Bearer "), value up to a quote, blank or delimiter.
    static const QRegularExpression secret(
        QStringLiteral(R"((\b(?:access[-_]?token|token|authorization)\b["']?\s*[:=]\s*["']?(?:bearer\s+)?))"
                       R"([^\s"'&,;})\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = message;
    // Group 1 holds the key, the separator and any "Bearer " and is put back, so "token=abc&x=1"
    // becomes "token=***&x=1".
    masked.replace(secret, QStringLiteral("\\1***"));
    return masked;
}

void LogManager::handleMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    {
        // The mutex is not recursive, so nothing called in this block may log through Qt.
        QMutexLocker locker(&g_logMutex);
        const QString line = formatLine(type, message, QDateTime::currentDateTime());
        QFile& file = logFile();
        if (!line.isEmpty() && file.isOpen()) {
            QTextStream stream(&file);
            stream.setCodec("UTF-8");
            stream << line;
            stream.flush();
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}
