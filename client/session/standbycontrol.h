#pragma once

#include <QDeadlineTimer>
#include <QObject>

class DeviceSession;
class KeyMapMode;
class StandbyWidget;
class VideoView;

// The device window's standby: after the standby time without operation the overlay covers the
// video, held mapped input and held keys are let go and the session drops its video; while it is
// up the overlay holds the keyboard, so typed and mapped keys reach nothing. "Resume use" hides it,
// brings the interactive stream back and starts a new standby period. Owns the overlay (a child of
// the view). GUI thread; created and owned by the device window, which hands its timer events here
// (fire()).
class StandbyControl : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultMinutes = 5;

    StandbyControl(VideoView* view, DeviceSession* session, KeyMapMode* keyMap, QObject* parent);

    // Minutes without operation before standby; 0 or less never standbys. Restarts the timer.
    void setMinutes(int minutes);
    int minutes() const { return m_minutes; }
    int timerId() const { return m_timerId; }
    // Milliseconds left of the current standby period; -1 while no period runs.
    qint64 remainingMs() const;
    bool isShown() const;
    StandbyWidget* widget() const { return m_widget; }

    // User input: restarts the standby period.
    void restart();
    // Goes to standby when `timerId` is the standby timer's; false for another timer.
    bool fire(int timerId);
    // Hides the overlay and resumes the interactive stream.
    void resume();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    VideoView* m_view;
    DeviceSession* m_session;
    KeyMapMode* m_keyMap;
    StandbyWidget* m_widget; // Qt child of the view
    int m_timerId = -1;
    QDeadlineTimer m_due{QDeadlineTimer::Forever};
    int m_minutes = kDefaultMinutes;
};
