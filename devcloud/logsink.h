#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include "loglimiter.h"

// Where the local cloud's log lines go: every Qt message of the process, formatted as Qt does
// (QT_MESSAGE_PATTERN), thinned out by a LogLimiter, to standard error or, with a file, to that
// file only, which is rotated at maxFileBytes (the file, then .1 .. .kKeptFiles, oldest dropped),
// so the log never takes more than (kKeptFiles + 1) * maxFileBytes. The file is for the owner
// only. One sink at a time: install() takes over Qt's message handler until the sink is destroyed.
// Made on the main thread, whose timer writes due summaries; messages come from any thread.
class LogSink : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;

    explicit LogSink(qint64 maxFileBytes = kMaxFileBytes) : m_maxFileBytes(maxFileBytes) {}
    ~LogSink() override;

    // Writes to path (appending) instead of standard error. False, with error, when it cannot be
    // opened.
    bool openFile(const QString& path, QString* error);
    void install();

    // One line: what the handler does with every message. Thread-safe.
    void write(QtMsgType type, const QMessageLogContext& context, const QString& message);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void writeDue(qint64 nowMs);
    // Writes one line and its break; the caller holds m_mutex.
    void append(const QString& line);
    void rotate();

    const qint64 m_maxFileBytes;
    QMutex m_mutex;
    LogLimiter m_limiter;
    QFile m_file;
    QString m_path; // empty: standard error
    QTimer m_dueTimer;
    bool m_installed = false;
};
