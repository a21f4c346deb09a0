#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QMessageLogContext;

// Routes Qt's message functions (qDebug ... qFatal) into one log file per day under
// AppDataLocation + "/log", named "yyyy-MM-dd.log" after the day the process started, and deletes
// log files older than a week. One line per message:
//   "yyyy-MM-dd hh:mm:ss.zzz" + " [DEBUG]: " (INFO, WARNING, CRITICAL, FATAL) + message + "\n"
// Values of access-token fields are masked before a line is written. A fatal message is written
// and flushed, then the process aborts.
//
// No peer can fill the disk through the log: lines of one kind beyond kRepeatLines in a window of
// kRepeatWindowMs are only counted, and summarised in one line when the window ends (or at exit);
// the day's file is moved aside to "yyyy-MM-dd.1.log" when it reaches kMaxFileBytes, older parts
// moving up to "yyyy-MM-dd.<kKeptParts>.log" and the oldest going.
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

    static constexpr int kRepeatLines = 10;
    static constexpr qint64 kRepeatWindowMs = 10000;
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kKeptParts = 2;

    // One summary line to write: "… and 12,034 more in the last 10 s: <the window's first line>".
    struct Summary
    {
        QtMsgType type;
        QString text;
    };

    // Decides which lines are written. A line's kind is its type and its message with every run
    // of digits read as one placeholder, so "packet of 12 bytes" and "packet of 7 bytes" are
    // alike. Not thread-safe: the message handler calls it under its mutex.
    class RepeatFilter
    {
    public:
        explicit RepeatFilter(int lines = kRepeatLines, qint64 windowMs = kRepeatWindowMs);

        // Whether the message should be written at `nowMs` (a monotonic clock). Summaries of
        // windows that ended before `nowMs` are appended to `summaries`, to be written first.
        // Fatal messages are always written.
        bool admit(QtMsgType type, const QString& message, qint64 nowMs, QVector<Summary>* summaries);
        // The summaries of every kind with counted lines, as at exit; the counts start again.
        void flush(qint64 nowMs, QVector<Summary>* summaries);

    private:
        struct Kind
        {
            QtMsgType type = QtDebugMsg;
            qint64 start = 0;
            int written = 0;
            int counted = 0;
            QString first; // the window's first message
        };
        static QString kindOf(QtMsgType type, const QString& message);
        void summarise(Kind& kind, qint64 nowMs, QVector<Summary>* summaries) const;
        void endWindows(qint64 nowMs, QVector<Summary>* summaries);

        int m_lines;
        qint64 m_windowMs;
        QHash<QString, Kind> m_kinds;
        qint64 m_nextEnd = -1; // the earliest end of a window with counted lines; -1 for none
    };

    // Moves `path` ("x.log") aside as "x.1.log", "x.1.log" to "x.2.log" and so on, removing what
    // would go beyond `keptParts`. False when the file could not be moved.
    static bool rotate(const QString& path, int keptParts);

    // AppDataLocation + "/log".
    static QString logDirPath();

    // The file this process writes to, fixed at construction.
    QString logFilePath() const { return m_filePath; }

    // Removes the files (not folders, not hidden files) named "*.log" in dirPath whose
    // modification date lies more than 7 calendar days before now's date; other names are left
    // alone. Returns how many went.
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
    static void flushSummaries();

    QString m_filePath;
};
