/*
 * Runs the standby period as a Qt timer, which triggers the change, paired with a deadline, which
 * only answers remainingMs(); restart() sets both together. A timer event enters through fire(),
 * which goes to standby, and resume() undoes that and begins a new period.
 */
#include "session/standbycontrol.h"

#include "session/devicesession.h"
#include "session/keyforwarder.h"
#include "session/keymapmode.h"
#include "session/standbywidget.h"
#include "session/videoview.h"

#include <QTimerEvent>

StandbyControl::StandbyControl(VideoView* view, DeviceSession* session, KeyMapMode* keyMap, QObject* parent)
    : QObject(parent), m_view(view), m_session(session), m_keyMap(keyMap), m_widget(new StandbyWidget(view))
{
    m_widget->move(0, 0);
    m_widget->hide();
    connect(m_widget, &StandbyWidget::sigResumeBtnClicked, this, &StandbyControl::resume);
}

void StandbyControl::setMinutes(int minutes)
{
    m_minutes = minutes;
    restart();
}

bool StandbyControl::isShown() const
{
    // Tests the overlay's own hidden flag, so the answer does not depend on whether the window is
    // on screen.
    return !m_widget->isHidden();
}

void StandbyControl::restart()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
    m_due = QDeadlineTimer(QDeadlineTimer::Forever);
    if (m_minutes > 0) {
        const int periodMs = m_minutes * 60000;
        m_timerId = startTimer(periodMs, Qt::CoarseTimer);
        // A coarse timer may be 5 % off, 15 s in a period of 5 minutes (300000 ms), so
        // remainingMs() can reach 0 before standby begins.
        m_due = QDeadlineTimer(periodMs);
    }
}

qint64 StandbyControl::remainingMs() const
{
    return m_timerId == -1 ? -1 : m_due.remainingTime();
}

bool StandbyControl::fire(int timerId)
{
    // The second test keeps an id of -1 from matching while no timer runs.
    if (timerId != m_timerId || m_timerId == -1) {
        return false;
    }
    if (m_minutes < 0) {
        return true;
    }
    // Held input is let go before the overlay takes the focus: the real key releases then go to
    // the overlay, and the keys would stay down on the device.
    m_keyMap->releaseHeldInput();
    m_session->keyForwarder()->releaseAll();
    // The view may have changed size while the overlay was hidden.
    m_widget->setFixedSize(m_view->size());
    m_widget->updateLayout();
    m_widget->show();
    m_widget->raise();
    // Keys go to the focus widget and from there up to the window, where mapped keys and the key
    // forwarder listen; the overlay takes them first and keeps them.
    m_widget->setFocus(Qt::OtherFocusReason);
    m_session->setStandby(true);
    return true;
}

void StandbyControl::resume()
{
    m_widget->hide();
    m_view->setFocus(Qt::OtherFocusReason);
    m_session->setStandby(false);
    restart();
}

void StandbyControl::timerEvent(QTimerEvent* event)
{
    if (!fire(event->timerId())) {
        QObject::timerEvent(event);
    }
}
