#include "app/logmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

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

// Characters of a message that make up its kind; a long message's tail does not tell kinds apart.
constexpr int kKindLength = 160;
// Kinds remembered at once; beyond it every window is ended early.
constexpr int kMaxKinds = 512;

// The filter and clock of the process-wide handler, used under g_logMutex only; never destroyed,
// like the file.
LogManager::RepeatFilter& repeatFilter()
{
    static auto* filter = new LogManager::RepeatFilter;
    return *filter;
}

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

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
    const QDateTime now = QDateTime::currentDateTime();
    const QString dir = logDirPath();
    removeOldLogs(dir, now);
    m_filePath = dir + QLatin1Char('/') + now.toString(QStringLiteral("yyyy-MM-dd.log"));
    {
        QMutexLocker locker(&g_logMutex);
        if (QFileInfo(m_filePath).size() >= kMaxFileBytes) {
            rotate(m_filePath, kKeptParts);
        }
        logFile().setFileName(m_filePath);
        logFile().open(QIODevice::Append | QIODevice::Text);
    }
    qInstallMessageHandler(handleMessage);
    qAddPostRoutine(flushSummaries);
}

bool LogManager::rotate(const QString& path, int keptParts)
{
    const QString stem = path.endsWith(QLatin1String(".log")) ? path.left(path.size() - 4) : path;
    const auto part = [&stem](int n) { return stem + QStringLiteral(".%1.log").arg(n); };
    QFile::remove(part(keptParts));
    for (int n = keptParts - 1; n >= 1; --n) {
        QFile::rename(part(n), part(n + 1));
    }
    return keptParts < 1 ? QFile::remove(path) : QFile::rename(path, part(1));
}

int LogManager::removeOldLogs(const QString& dirPath, const QDateTime& now)
{
    QDir dir(dirPath);
    if (!dir.exists())
        return 0;
    int removed = 0;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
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

LogManager::RepeatFilter::RepeatFilter(int lines, qint64 windowMs) : m_lines(lines), m_windowMs(windowMs) {}

QString LogManager::RepeatFilter::kindOf(QtMsgType type, const QString& message)
{
    QString kind;
    kind.reserve(kKindLength + 1);
    kind.append(QChar(u'0' + int(type)));
    bool inDigits = false;
    for (const QChar c : message) {
        if (kind.size() > kKindLength) {
            break;
        }
        const bool digit = c.isDigit();
        if (!digit || !inDigits) {
            kind.append(digit ? QChar(u'#') : c);
        }
        inDigits = digit;
    }
    return kind;
}

void LogManager::RepeatFilter::summarise(Kind& kind, qint64 nowMs, QVector<Summary>* summaries) const
{
    if (kind.counted > 0) {
        const qint64 seconds = qMax<qint64>(1, (qMin(nowMs - kind.start, m_windowMs) + 999) / 1000);
        // One arg() call for all three, so that a "%1" in the message itself is never replaced.
        summaries->append({kind.type, QStringLiteral("\u2026 and %1 more in the last %2 s: %3")
                                          .arg(QLocale(QLocale::English).toString(kind.counted),
                                               QString::number(seconds), kind.first)});
    }
    kind.counted = 0;
    kind.written = 0;
    kind.start = nowMs;
    kind.first.clear();
}

void LogManager::RepeatFilter::endWindows(qint64 nowMs, QVector<Summary>* summaries)
{
    if (m_nextEnd < 0 || nowMs < m_nextEnd) {
        return;
    }
    m_nextEnd = -1;
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        Kind& kind = it.value();
        if (nowMs - kind.start >= m_windowMs) {
            summarise(kind, nowMs, summaries);
            it = m_kinds.erase(it);
            continue;
        }
        if (kind.counted > 0) {
            const qint64 end = kind.start + m_windowMs;
            m_nextEnd = m_nextEnd < 0 ? end : qMin(m_nextEnd, end);
        }
        ++it;
    }
}

bool LogManager::RepeatFilter::admit(QtMsgType type, const QString& message, qint64 nowMs,
                                     QVector<Summary>* summaries)
{
    endWindows(nowMs, summaries);
    if (type == QtFatalMsg) {
        return true;
    }
    const QString key = kindOf(type, message);
    auto it = m_kinds.find(key);
    if (it == m_kinds.end()) {
        if (m_kinds.size() >= kMaxKinds) {
            flush(nowMs, summaries);
        }
        Kind kind;
        kind.type = type;
        kind.start = nowMs;
        it = m_kinds.insert(key, kind);
    } else if (nowMs - it->start >= m_windowMs) {
        summarise(*it, nowMs, summaries);
    }
    if (it->written < m_lines) {
        if (it->written++ == 0) {
            it->first = message;
        }
        return true;
    }
    if (it->counted == 0) {
        const qint64 end = it->start + m_windowMs;
        m_nextEnd = m_nextEnd < 0 ? end : qMin(m_nextEnd, end);
    }
    ++it->counted;
    return false;
}

void LogManager::RepeatFilter::flush(qint64 nowMs, QVector<Summary>* summaries)
{
    for (Kind& kind : m_kinds) {
        summarise(kind, nowMs, summaries);
    }
    m_kinds.clear();
    m_nextEnd = -1;
}

namespace {

// Writes one line to the log file and moves the file aside when it has reached its cap. Called
// under g_logMutex.
void writeLine(QtMsgType type, const QString& message)
{
    const QString line = LogManager::formatLine(type, message, QDateTime::currentDateTime());
    QFile& file = logFile();
    if (line.isEmpty() || !file.isOpen()) {
        return;
    }
    file.write(line.toUtf8());
    file.flush();
    if (file.size() >= LogManager::kMaxFileBytes) {
        file.close();
        LogManager::rotate(file.fileName(), LogManager::kKeptParts);
        file.open(QIODevice::Append | QIODevice::Text);
    }
}

} // namespace

void LogManager::handleMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    {
        QMutexLocker locker(&g_logMutex);
        QVector<Summary> summaries;
        const bool write = repeatFilter().admit(type, message, monotonicMs(), &summaries);
        for (const Summary& summary : qAsConst(summaries)) {
            writeLine(summary.type, summary.text);
        }
        if (write) {
            writeLine(type, message);
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

void LogManager::flushSummaries()
{
    QMutexLocker locker(&g_logMutex);
    QVector<Summary> summaries;
    repeatFilter().flush(monotonicMs(), &summaries);
    for (const Summary& summary : qAsConst(summaries)) {
        writeLine(summary.type, summary.text);
    }
}
