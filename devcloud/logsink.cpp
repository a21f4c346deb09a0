/*
 * Takes the process's Qt messages and writes them, thinned out, to standard error or a rotated
 * file. Qt calls the static handle(), which finds the sink through g_sink and passes the message
 * to write(); there the limiter decides and append() does the output. A one-second timer calls
 * writeDue() for windows that end while nothing is logged. Both paths share the limiter and the
 * file, so both hold m_mutex.
 */
#include "logsink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<LogSink*> g_sink{nullptr};
} // namespace

LogSink::~LogSink()
{
    if (m_installed) {
        qInstallMessageHandler(nullptr);
        g_sink = nullptr;
        // A negative time ends every window, so lines counted but not yet summed up still reach
        // the log.
        writeDue(-1);
    }
}

bool LogSink::openFile(const QString& path, QString* error)
{
    QMutexLocker lock(&m_mutex);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = m_file.errorString();
        return false;
    }
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Set after a successful open, since append() takes an empty path to mean standard error.
    m_path = path;
    return true;
}

void LogSink::install()
{
    // Set before the handler is installed, because handle() drops messages while the pointer is
    // null.
    g_sink = this;
    m_installed = true;
    qInstallMessageHandler(&LogSink::handle);
    m_dueTimer.setInterval(1000);
    m_dueTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_dueTimer, &QTimer::timeout, this, [this] { writeDue(QDateTime::currentMSecsSinceEpoch()); });
    m_dueTimer.start();
}

void LogSink::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (LogSink* sink = g_sink.load())
        sink->write(type, context, message);
}

void LogSink::write(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString line = qFormatLogMessage(type, context, message);
    QMutexLocker lock(&m_mutex);
    QStringList due;
    const bool admitted = m_limiter.admit(QString::fromLatin1(context.category ? context.category : ""), line,
                                          QDateTime::currentMSecsSinceEpoch(), &due);
    for (const QString& summary : due)
        append(summary);
    if (admitted)
        append(line);
}

void LogSink::writeDue(qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    for (const QString& summary : m_limiter.due(nowMs))
        append(summary);
}

void LogSink::append(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_path.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        return;
    }
    // A line longer than the limit still goes into an empty file, where rotating would gain
    // nothing.
    if (m_file.size() > 0 && m_file.size() + bytes.size() > m_maxFileBytes)
        rotate();
    m_file.write(bytes);
    m_file.flush();
}

void LogSink::rotate()
{
    m_file.close();
    QFile::remove(QStringLiteral("%1.%2").arg(m_path).arg(kKeptFiles));
    // Works from the oldest down because QFile::rename() does not overwrite: once .3 is removed,
    // .2 becomes .3, .1 becomes .2, and last the file itself becomes .1.
    for (int n = kKeptFiles - 1; n >= 1; --n)
        QFile::rename(QStringLiteral("%1.%2").arg(m_path).arg(n),
                      QStringLiteral("%1.%2").arg(m_path).arg(n + 1));
    QFile::rename(m_path, m_path + QStringLiteral(".1"));
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
