/*
 * Thins out repeated log lines: admit() reduces a line to its kind, finds or opens that kind's
 * window in m_windows, then lets the line through or counts it. Ended windows leave through due(),
 * which admit() runs first, so a line arriving after its window ended opens a fresh one.
 * m_nextEndMs spares due() the scan until the earliest end.
 */
#include "loglimiter.h"

#include <QLocale>

#include <algorithm>
#include <limits>

// Looks at the first 120 characters and turns each run of digits into one '#', so "port 80 busy"
// and "port 4431 busy" are one kind.
QString LogLimiter::kindOf(const QString& category, const QString& line)
{
    QString kind = category + QLatin1Char('\x1f');
    kind.reserve(kind.size() + qMin(line.size(), 120));
    bool inNumber = false;
    for (const QChar c : line.left(120)) {
        const bool digit = c.isDigit();
        if (!digit || !inNumber)
            kind.append(digit ? QChar(QLatin1Char('#')) : c);
        inNumber = digit;
    }
    return kind;
}

QString LogLimiter::summary(const Window& window)
{
    return QStringLiteral("… and %1 more in the last %2 s: %3")
        .arg(QLocale(QLocale::English).toString(window.dropped))
        .arg(kWindowMs / 1000)
        .arg(window.first);
}

bool LogLimiter::admit(const QString& category, const QString& line, qint64 nowMs, QStringList* due)
{
    *due = this->due(nowMs);
    const QString kind = kindOf(category, line);
    auto it = m_windows.find(kind);
    if (it == m_windows.end()) {
        if (m_windows.size() >= kMaxKinds) {
            auto oldest =
                std::min_element(m_windows.begin(), m_windows.end(),
                                 [](const Window& a, const Window& b) { return a.startMs < b.startMs; });
            if (oldest->dropped > 0)
                due->append(summary(*oldest));
            m_windows.erase(oldest);
        }
        it = m_windows.insert(kind, Window{nowMs, 0, 0, line});
        // due() leaves m_nextEndMs at its maximum when no window remains, so the first new window
        // must lower it.
        if (m_windows.size() == 1)
            m_nextEndMs = nowMs + kWindowMs;
    }
    if (it->written < kBurst) {
        ++it->written;
        return true;
    }
    ++it->dropped;
    return false;
}

QStringList LogLimiter::due(qint64 nowMs)
{
    QStringList lines;
    if (nowMs >= 0 && nowMs < m_nextEndMs)
        return lines;
    m_nextEndMs = std::numeric_limits<qint64>::max();
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // With windows started at 1000 and 4000, a call at 11000 ends the first (10000 ms old) and
        // keeps the second, setting m_nextEndMs to 14000.
        if (nowMs >= 0 && nowMs - it->startMs < kWindowMs) {
            m_nextEndMs = qMin(m_nextEndMs, it->startMs + kWindowMs);
            ++it;
            continue;
        }
        if (it->dropped > 0)
            lines.append(summary(*it));
        it = m_windows.erase(it);
    }
    return lines;
}
