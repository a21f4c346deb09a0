#pragma once

#include <QString>
#include <QStringList>

// Records every Qt message while it exists and passes each on to the handler installed before it.
// One at a time; messages may come from any thread.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void clear();
    QStringList lines() const;
    // Lines that contain `text`.
    QStringList linesContaining(const QString& text) const;
    bool contains(const QString& text) const;
    // How many lines contain `text`.
    int count(const QString& text) const;
};
