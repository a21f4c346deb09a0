#include "session/statsoverlay.h"

#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"

#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QShortcut>

namespace {

constexpr int kMargin = 8;

int member(const QJsonObject& info, const char* name)
{
    return int(info.value(QLatin1String(name)).toDouble(0));
}

} // namespace

StatsOverlay::StatsOverlay(VideoView* view, StreamController* controller, QWidget* shortcutWindow,
                           QWidget* clickTarget)
    : QLabel(view), m_view(view), m_clickTarget(clickTarget)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setStyleSheet(
        QStringLiteral("background-color: rgba(0, 0, 0, 160); color: #7CFC9A; font-family: monospace;"
                       " font-size: 11px; padding: 4px; border-radius: 4px;"));
    setText(describe(QString(), 0, -1, 0));
    move(kMargin, kMargin);
    hide();
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_S), shortcutWindow);
    connect(shortcut, &QShortcut::activated, this, &StatsOverlay::toggle);
    clickTarget->installEventFilter(this);
    view->installEventFilter(this);
    connect(controller, &StreamController::sigPlayInfo, this, &StatsOverlay::onPlayInfo);
    connect(controller, &StreamController::sigConnectionStateChanged, this,
            [this](int state, int) { onConnectionStateChanged(state); });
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
        if (m_pressPending) {
            m_pressPending = false;
            m_inputToFrameMs = int(m_sincePress.elapsed());
        }
    } else if (watched == m_view && event->type() == QEvent::MouseButtonPress) {
        m_sincePress.start();
        m_pressPending = true;
    }
    return QLabel::eventFilter(watched, event);
}

void StatsOverlay::onPlayInfo(const QString& info)
{
    const qint64 elapsed = m_sinceUpdate.restart();
    m_paintedFps = elapsed > 0 ? int((m_paints * 1000 + elapsed / 2) / elapsed) : 0;
    m_paints = 0;
    if (isVisible()) {
        setText(describe(info, m_paintedFps, m_inputToFrameMs, m_reconnections));
        adjustSize();
    }
}

void StatsOverlay::onConnectionStateChanged(int state)
{
    if (state == SWDataSourceListener::StateReconnecting) {
        ++m_reconnections;
    }
}

QString StatsOverlay::describe(const QString& playInfo, int paintedFps, int inputToFrameMs, int reconnections)
{
    const QJsonObject info = QJsonDocument::fromJson(playInfo.toUtf8()).object();
    const int level = member(info, "level");
    const QString input =
        inputToFrameMs < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(inputToFrameMs);
    return QStringLiteral("received %1 fps  %2 kbit/s\n"
                          "painted  %3 fps\n"
                          "round trip %4 ms  lag %5 ms\n"
                          "input to frame %6\n"
                          "level %7  %8x%9\n"
                          "reconnections %10")
        .arg(member(info, "fps"))
        .arg(member(info, "bitrateKbps"))
        .arg(paintedFps)
        .arg(member(info, "delayTime"))
        .arg(member(info, "videoLagMs"))
        .arg(input)
        .arg(level == 0 ? QStringLiteral("fixed") : QString::number(level))
        .arg(member(info, "width"))
        .arg(member(info, "height"))
        .arg(reconnections);
}
