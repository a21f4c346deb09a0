/*
 * Gathers figures from three places and shows them as one block of text. The event filter counts
 * the view's paints and times presses, the controller's signals bring play information and
 * connection states, and measureDecoder() takes differences of the player's running totals.
 * onPlayInfo() closes each interval: it computes the rates, resets the paint count and rewrites
 * the text if the overlay is showing. Measuring goes on while it is hidden, so the figures are
 * current when it appears.
 */
#include "session/statsoverlay.h"

#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"

#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QShortcut>
#include <QStringList>

namespace {

constexpr int kMargin = 8;

int member(const QJsonObject& info, const char* name)
{
    // A missing or non-numeric member gives 0, and a fraction is cut off.
    return int(info.value(QLatin1String(name)).toDouble(0));
}

} // namespace

StatsOverlay::StatsOverlay(VideoView* view, StreamController* controller, QWidget* shortcutWindow,
                           QWidget* clickTarget)
    : QLabel(view), m_view(view), m_controller(controller), m_clickTarget(clickTarget)
{
    // Clicks on the label fall through to the view beneath, so the overlay does not block input to
    // the device.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setStyleSheet(
        QStringLiteral("background-color: rgba(0, 0, 0, 160); color: #7CFC9A; font-family: monospace;"
                       " font-size: 11px; padding: 4px; border-radius: 4px;"));
    // An empty text parses to an empty object, so the full set of lines is there, with zeros,
    // before the first play information.
    setText(describe(QString(), Figures()));
    move(kMargin, kMargin);
    hide();
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), shortcutWindow);
    connect(shortcut, &QShortcut::activated, this, &StatsOverlay::toggle);
    clickTarget->installEventFilter(this);
    view->installEventFilter(this);
    connect(controller, &StreamController::sigPlayInfo, this, &StatsOverlay::onPlayInfo);
    connect(controller, &StreamController::sigConnectionStateChanged, this,
            [this](int state, int) { onConnectionStateChanged(state); });
    // Started here so that the first restart() in onPlayInfo() has a valid time to measure from.
    m_sinceUpdate.start();
}

void StatsOverlay::toggle()
{
    setVisible(isHidden());
    if (isVisible()) {
        adjustSize();
        raise();
    }
}

bool StatsOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_clickTarget && event->type() == QEvent::MouseButtonRelease) {
        toggle();
    } else if (watched == m_view && event->type() == QEvent::Paint) {
        ++m_paints;
        // Only the first paint after a press ends the measurement. The filter runs before the view
        // handles the event, so the time stops as painting begins.
        if (m_pressPending) {
            m_pressPending = false;
            m_inputToFrameMs = int(m_sincePress.elapsed());
        }
    } else if (watched == m_view && event->type() == QEvent::MouseButtonPress) {
        // Another press before a paint starts the time afresh, so the latest press is the one
        // measured.
        m_sincePress.start();
        m_pressPending = true;
    }
    // The base class is asked for the result, so the clicks and paints seen here still reach their
    // widgets.
    return QLabel::eventFilter(watched, event);
}

void StatsOverlay::onPlayInfo(const QString& info)
{
    const qint64 elapsed = m_sinceUpdate.restart();
    // Adding half the interval rounds to the nearest whole number: 59 paints in 990 ms are 59.6 a
    // second and give 60.
    m_paintedFps = elapsed > 0 ? int((m_paints * 1000 + elapsed / 2) / elapsed) : 0;
    m_paints = 0;
    measureDecoder();
    if (isVisible()) {
        Figures figures;
        figures.paintedFps = m_paintedFps;
        figures.inputToFrameMs = m_inputToFrameMs;
        figures.decodeMs = m_decodeMs;
        figures.convertMs = m_convertMs;
        figures.reconnections = m_reconnections;
        setText(describe(info, figures));
        adjustSize();
    }
}

void StatsOverlay::measureDecoder()
{
    // The QPointer turns null when the controller is destroyed, and the last figures then stay.
    if (!m_controller) {
        return;
    }
    quint64 decoded = 0;
    quint64 decodeUs = 0;
    quint64 presentUs = 0;
    m_controller->playerStats(decoded, decodeUs, presentUs);
    if (decoded < m_decoded) {
        m_decoded = m_decodeUs = m_presentUs = 0; // a new session's player counts from zero
    }
    const quint64 pictures = decoded - m_decoded;
    // With no new picture the previous averages stay and nothing is divided by zero. For 30
    // pictures and 90000 µs more decoding time, the result is 3 ms each.
    if (pictures > 0) {
        m_decodeMs = double(decodeUs - m_decodeUs) / 1000.0 / double(pictures);
        m_convertMs = double(presentUs - m_presentUs) / 1000.0 / double(pictures);
    }
    m_decoded = decoded;
    m_decodeUs = decodeUs;
    m_presentUs = presentUs;
}

void StatsOverlay::onConnectionStateChanged(int state)
{
    // Counts each report of the reconnecting state, whether or not the connection then comes back.
    if (state == SWDataSourceListener::StateReconnecting) {
        ++m_reconnections;
    }
}

QString StatsOverlay::describe(const QString& playInfo, const Figures& figures)
{
    // Text that is not valid JSON also ends up as an empty object, and its figures as 0.
    const QJsonObject info = QJsonDocument::fromJson(playInfo.toUtf8()).object();
    const int level = member(info, "level");
    const QString input =
        figures.inputToFrameMs < 0 ? QStringLiteral("-") : tr("%1 ms").arg(figures.inputToFrameMs);
    // Unsent bytes are rounded up to whole KiB, so a single byte shows as 1 and only an empty
    // queue as 0. A level of 0, which a missing member also gives, reads as fixed.
    const QStringList lines{
        tr("received %1 fps  %2 kbit/s").arg(member(info, "fps")).arg(member(info, "bitrateKbps")),
        tr("painted  %1 fps").arg(figures.paintedFps),
        tr("round trip %1 ms  lag %2 ms").arg(member(info, "delayTime")).arg(member(info, "videoLagMs")),
        tr("device target %1 kbit/s").arg(member(info, "targetKbps")),
        tr("link %1 kbit/s  queue %2 ms  unsent %3 KiB")
            .arg(member(info, "linkKbps"))
            .arg(member(info, "queueDelayMs"))
            .arg((member(info, "senderQueueBytes") + 1023) / 1024),
        tr("input to frame %1").arg(input),
        tr("decode %1 ms  convert %2 ms").arg(figures.decodeMs, 0, 'f', 2).arg(figures.convertMs, 0, 'f', 2),
        tr("level %1  %2x%3")
            .arg(level == 0 ? tr("fixed") : QString::number(level))
            .arg(member(info, "width"))
            .arg(member(info, "height")),
        tr("reconnections %1").arg(figures.reconnections)};
    return lines.join(QLatin1Char('\n'));
}
