#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Which log lines of the local cloud are written: of each kind of line (its category and its text
// with the numbers left out) the first kBurst of a window of kWindowMs are, the rest are counted and
// summed up in one line when the window ends ("… and 12,034 more in the last 10 s: <the first
// line>"), so that a peer that makes the cloud log the same thing again and again cannot fill a
// disk. At most kMaxKinds kinds are followed; beyond them, the oldest window is summed up early.
// Not thread-safe: the caller serialises.
class LogLimiter
{
public:
    static constexpr int kBurst = 5;
    static constexpr qint64 kWindowMs = 10000;
    static constexpr int kMaxKinds = 1024;

    // Whether the line (already formatted, without its line break) is written at nowMs; summaries
    // of windows that ended meanwhile come first in `due`.
    bool admit(const QString& category, const QString& line, qint64 nowMs, QStringList* due);
    // The summaries of windows that ended by nowMs (all of them when nowMs is negative: at exit).
    QStringList due(qint64 nowMs);

private:
    struct Window
    {
        qint64 startMs = 0;
        int written = 0;
        qint64 dropped = 0;
        QString first; // the window's first line
    };
    static QString kindOf(const QString& category, const QString& line);
    static QString summary(const Window& window);

    QHash<QString, Window> m_windows;
    qint64 m_nextEndMs = 0; // no window ends before this
};
