#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Calls a check once each paint of a widget has reached its window: queued after the paint event,
// so it runs after the flush that follows the paint in the same event. For reading what the window
// system shows (windowpixels) at the first moment it can have changed. GUI thread; the check must
// not outlive what it captures, and the watcher stops with its own destruction.
class PaintWatcher : public QObject
{
public:
    PaintWatcher(QWidget* widget, std::function<void()> check);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_check;
};
