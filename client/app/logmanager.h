#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// Routes Qt's message functions (qDebug ... qFatal) into one log file per day under
// AppDataLocation + "/log", named "yyyy-MM-dd.log" after the day the process started, and deletes
// log files older than a week. One line per message:
//   "yyyy-MM-dd hh:mm:ss.zzz" + " [DEBUG]: " (INFO, WARNING, CRITICAL, FATAL) + message + "\n"
// Values of access-token fields are masked before a line is written. A fatal message is written
// and flushed, then the process aborts.
//
// The message handler may run on any thread; one process-wide mutex serialises the formatting,
// writing and flushing, so lines of different threads never interleave.
class LogManager
{
public:
    // The single instance, never destroyed. The first call removes old log files, opens the day's
    // file for appending and installs the message handler. Make the first call on the GUI thread,
    // after the application object exists and the log folder has been created. When the file
    // cannot be opened, messages are dropped silently.
    static LogManager* instance();

    // AppDataLocation + "/log".
    static QString logDirPath();

    // The file this process writes to, fixed at construction.
    QString logFilePath() const { return m_filePath; }

    // Removes the files (not folders) named "*.log" in dirPath whose modification date lies more
    // than 7 calendar days before now's date; other names are left alone. Returns how many went.
    static int removeOldLogs(const QString& dirPath, const QDateTime& now);

    // The complete line for one message, "\n" included; empty for a message type that is not
    // logged.
    static QString formatLine(QtMsgType type, const QString& message, const QDateTime& time);

    // message with the value of every access-token field ("access-token: x", "accessToken=x",
    // "\"token\":\"x\"", "Authorization: Bearer x", ...) replaced by "***".
    static QString maskSecrets(const QString& message);

    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

private:
    LogManager();
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QString m_filePath;
};
