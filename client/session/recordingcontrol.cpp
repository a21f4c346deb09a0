/*
 * Turns the record button, the shortcut and changes of the connection's state into starts and
 * stops of the session's recorder, and the recorder's results into toasts. A start first opens a
 * job in the recorder, then registers the recorder with the controller so that pictures, and sound
 * if wanted, flow to it. Whether a recording runs is asked of the recorder, not kept here. A stop
 * returns before the files are complete; their names or an error come later through finished().
 */
#include "session/recordingcontrol.h"

#include "session/devicesession.h"
#include "session/devicesound.h"
#include "session/menubar.h"
#include "session/screenrecorder.h"
#include "session/sessionlogging.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/katoast.h"

#include <QDateTime>
#include <QDir>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kToastSeconds = 4;
constexpr int kClockMs = 500;

} // namespace

RecordingControl::RecordingControl(QWidget* window, MenuBar* bar, DeviceSession* session, VideoView* view)
    : QObject(window), m_window(window), m_bar(bar), m_controller(session->streamController()), m_view(view),
      m_recorder(session->recorder()), m_sound(session->sound()), m_clock(new QTimer(this))
{
    m_clock->setInterval(kClockMs);
    connect(m_clock, &QTimer::timeout, this, &RecordingControl::showTime);
    connect(m_bar, &MenuBar::recordBtnClicked, this, &RecordingControl::toggle);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), window);
    connect(shortcut, &QShortcut::activated, this, &RecordingControl::toggle);
    // m_connected follows this signal alone: start() refuses until it has reported StateConnected.
    connect(session, &DeviceSession::connectionStateChanged, this,
            [this](int state, int) { onConnectionStateChanged(state); });
    connect(m_recorder, &ScreenRecorder::finished, this, &RecordingControl::onFinished);
}

void RecordingControl::toggle()
{
    if (isRecording()) {
        stop();
    } else if (!start(proposedPath())) {
        (new KaToast(m_window))->showMessage(tr("Recording needs a running stream"), kToastSeconds);
    }
}

bool RecordingControl::start(const QString& path)
{
    if (isRecording() || !m_controller || !m_connected) {
        return false;
    }
    const int rotation = m_view->screenOrientation() == Landscape ? 1 : 0;
    // The file carries what the window plays: the device's sound while it is on.
    const bool withSound = m_sound && !m_sound->isMuted() && m_sound->canPlay();
    // The recorder goes first: it ignores pictures and sound that arrive while it has no job, and
    // a refused start must leave no observer registered.
    if (!m_recorder->start(path, rotation, withSound)) {
        return false;
    }
    m_controller->setAccessUnitObserver(m_recorder);
    if (withSound) {
        m_controller->setSoundPacketObserver(m_recorder);
    }
    m_elapsed.start();
    m_clock->start();
    showTime();
    return true;
}

void RecordingControl::stop()
{
    if (!isRecording()) {
        return;
    }
    if (m_controller) {
        // Both observers are cleared because stop() does not know whether start() registered the
        // sound one.
        m_controller->setAccessUnitObserver(nullptr);
        m_controller->setSoundPacketObserver(nullptr);
    }
    m_recorder->stop();
    // Each tick calls setRecording(true), so a clock left running would switch the bar back on.
    m_clock->stop();
    m_bar->setRecording(false);
}

void RecordingControl::onFinished(const QStringList& files, const QString& error)
{
    QString message;
    // The error is checked first because files may still list parts finished before the failure.
    if (!error.isEmpty()) {
        message = tr("The recording failed: %1").arg(error);
    } else if (files.isEmpty()) {
        message = tr("Nothing was recorded");
    } else {
        // A recording can span several files: the recorder begins a new part when, for example,
        // the rotation has changed by the next key frame.
        message = tr("Recording saved to %1").arg(QDir::toNativeSeparators(files.join(QStringLiteral(", "))));
    }
    if (m_window->isVisible()) {
        (new KaToast(m_window))->showMessage(message, kToastSeconds);
    }
}

bool RecordingControl::isRecording() const
{
    return m_recorder->isRecording();
}

void RecordingControl::onConnectionStateChanged(int state)
{
    m_connected = state == SWDataSourceListener::StateConnected;
    const bool lost =
        state == SWDataSourceListener::StateReconnecting || state == SWDataSourceListener::StateStopped;
    if (lost && isRecording()) {
        qCInfo(lcSession) << "recording: the stream was lost; the recording ends";
        stop();
    }
}

void RecordingControl::showTime()
{
    m_bar->setRecording(true, elapsedText(m_elapsed.elapsed()));
}

QString RecordingControl::proposedPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        folder = QDir::homePath();
    }
    // Dots separate the time because Windows forbids colons in file names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    return folder + QLatin1Char('/') + tr("Screen recording %1").arg(stamp) + QStringLiteral(".mp4");
}

QString RecordingControl::elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    // 3725000 ms is 3725 s: 62 % 60 gives 02, 3725 % 60 gives 05, and the hour in front makes
    // 1:02:05; 59999 ms gives 00:59.
    const QString mmss = QStringLiteral("%1:%2")
                             .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds >= 3600 ? QStringLiteral("%1:").arg(seconds / 3600) + mmss : mmss;
}
