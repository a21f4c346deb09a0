/*
 * Collects Qt messages in a file-wide list, because a Qt message handler is a plain function
 * without an object. The constructor installs captureMessage and the destructor puts the previous
 * handler back; g_mutex guards the list in between.
 */
#include "support/logcapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The inner scope releases the lock before the previous handler runs, so slow output there
        // does not block other threads that log or read lines.
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    if (g_previous) {
        g_previous(type, context, message);
    }
}

} // namespace

LogCapture::LogCapture()
{
    // Clearing comes before installing, so that no newly captured message is lost.
    clear();
    g_previous = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    clear();
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::linesContaining(const QString& text) const
{
    // Filters a copy of the list, so the lock is not held meanwhile; the match is case-sensitive.
    return lines().filter(text);
}

bool LogCapture::contains(const QString& text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString& text) const
{
    return linesContaining(text).size();
}
