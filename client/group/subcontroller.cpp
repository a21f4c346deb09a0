/*
 * Shows one controlled device as a tile: its video, overlaid by a name line at the top, a status
 * line at the bottom and a panel of actions while the pointer is over it. setStreamingData()
 * starts the session, whose state and play reports then change m_status. setStatus() turns the
 * status into text, and showStatusText() draws it with the remaining time, again on clock ticks
 * and after a resize. Unavailable lasts until a new record is set or the stream is restarted.
 * m_paused is kept apart from the status, so that a pause survives a restart.
 */
#include "group/subcontroller.h"

#include "group/grouplogging.h"
#include "session/devicesession.h"
#include "session/streamcontroller.h"
#include "session/videoleveltable.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kNameHeight = 36;
constexpr int kStatusHeight = 48;
constexpr int kStatusPixelSize = 14;
// The remaining-time line shrinks from the first size down to the second to stay on one line in a
// narrow tile; below that it is cut with an ellipsis.
constexpr int kRemainingPixelSize = 12;
constexpr int kRemainingMinPixelSize = 9;
// The remaining time is shown to the second.
constexpr int kClockMs = 1000;

const char* const kActionStyle =
    "QPushButton { background: white; color: #606266; border: none; border-radius: 17px; }"
    "QPushButton:hover { background: rgba(255, 245, 242, 1); color: #FF9B8D; }";

// Works on its own copy, so the caller's font keeps its size.
QFont pixelFont(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return font;
}

// `text` as one line of at most `width` pixels: the largest pixel size from `largest` down to
// `smallest` that fits, else cut at the smallest. Returns the pixel size and sets `shown`.
int fitOneLine(const QString& text, const QFont& base, int width, int largest, int smallest, QString* shown)
{
    // The smallest size is left out of the loop because elidedText() below covers it, returning
    // the text whole if it fits. With 12 and 9 the loop tries 12, 11 and 10; with equal sizes it
    // does not run, and the text is just cut to the width.
    for (int size = largest; size > smallest; --size) {
        if (QFontMetrics(pixelFont(base, size)).horizontalAdvance(text) <= width) {
            *shown = text;
            return size;
        }
    }
    *shown = QFontMetrics(pixelFont(base, smallest)).elidedText(text, Qt::ElideRight, width);
    return smallest;
}

} // namespace

SubController::SubController(QWidget* parent)
    : QWidget(parent), m_session(new DeviceSession(DeviceSession::Role::GroupTile, this))
{
    // Comes first because the labels and the hover panel take their first geometry from width(),
    // height() and rect(). The resizeEvent() that uses those children arrives later, as Qt holds
    // back the resize event of a hidden widget until it is shown.
    setFixedSize(kInitialWidth, kInitialHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new VideoView(this);
    m_view->setViewMode(2);
    // A click on the tile's video does not take the keyboard focus from the widget that has it.
    m_view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_view);

    m_nameLabel = new QLabel(this);
    m_nameLabel->move(0, 0);
    m_nameLabel->setMinimumWidth(width());
    m_nameLabel->setFixedHeight(kNameHeight);
    m_nameLabel->setStyleSheet(QStringLiteral("background-color: white;"));

    m_statusLabel = new QLabel(this);
    m_statusLabel->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0.2);"));
    m_statusLabel->setMinimumWidth(width());
    m_statusLabel->setFixedHeight(kStatusHeight);
    m_statusLabel->move(0, height() - kStatusHeight);

    buildHoverPanel();
    m_session->showIn(m_view);
    connect(m_session, &DeviceSession::connectionStateChanged, this, &SubController::onConnectionState);
    connect(m_session, &DeviceSession::playInfo, this, &SubController::onPlayInfo);
    // The remaining time counts down while the tile is shown; a hidden tile's line is brought up to
    // date when it is shown again (resizeEvent or the next tick).
    auto* clock = new QTimer(this);
    clock->setInterval(kClockMs);
    connect(clock, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            showStatusText();
        }
    });
    clock->start();
}

SubController::~SubController() = default;

// The layout has to be in place before the first addAction(), which adds its button to
// m_hoverPanel->layout(). The panel starts hidden and is shown by enterEvent(). Its buttons emit
// signals and leave the action itself to the owner.
void SubController::buildHoverPanel()
{
    m_hoverPanel = new QWidget(this);
    m_hoverPanel->setObjectName(QStringLiteral("hoverPanel"));
    m_hoverPanel->setAttribute(Qt::WA_StyledBackground);
    m_hoverPanel->setStyleSheet(QStringLiteral("#hoverPanel { background-color: rgba(0, 0, 0, 0.2); }"));
    m_hoverPanel->setGeometry(rect());
    auto* layout = new QVBoxLayout(m_hoverPanel);
    layout->setAlignment(Qt::AlignCenter);
    connect(addAction(QT_TR_NOOP("Set as master")), &QPushButton::clicked, this,
            &SubController::setAsMainController);
    connect(addAction(QT_TR_NOOP("Restart")), &QPushButton::clicked, this, &SubController::restartController);
    connect(addAction(QT_TR_NOOP("Remove")), &QPushButton::clicked, this, &SubController::removeController);
    connect(addAction(QT_TR_NOOP("Single control")), &QPushButton::clicked, this,
            &SubController::openSingleController);
    m_hoverPanel->hide();
}

void SubController::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (const auto& action : m_actions) {
            action.first->setText(tr(action.second));
        }
        // m_statusText is stored already translated, so the status is set again to make the text
        // anew in the new language.
        setStatus(m_status);
    }
    QWidget::changeEvent(event);
}

QPushButton* SubController::addAction(const char* text)
{
    auto* button = new QPushButton(tr(text), m_hoverPanel);
    // The untranslated text is kept beside its button for changeEvent().
    m_actions.append({button, text});
    button->setFixedSize(140, 34);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kActionStyle));
    m_hoverPanel->layout()->addWidget(button);
    m_hoverPanel->layout()->setAlignment(button, Qt::AlignHCenter);
    return button;
}

// Keeps the record for restartStream() and for the remaining time, then starts the session. The
// status is set before start() for a usable record and after it for one without connection values.
// onConnectionState() ignores reports while the status is Unavailable, so a tile that had failed
// must leave that status first, or it would miss the states of its new stream.
void SubController::setStreamingData(const StreamingData& data)
{
    m_data = data;
    // The label shows rich text, so both values are escaped and a name with angle brackets appears
    // as typed. They go into one arg() call, which fills both places in a single pass; a name
    // containing %2 is therefore not filled in a second time.
    m_nameLabel->setText(QStringLiteral("<p><font color='#333333' style='font-size: 13px'>%1\n</font><br>"
                                        "<font color='#999999' style='font-size: 12px'>%2</font></p>")
                             .arg(data.aliasName.toHtmlEscaped(), payModeText(data.payMode).toHtmlEscaped()));
    m_reportsWithoutFrames = 0;
    if (!DeviceSession::hasConnectionValues(data)) {
        qCWarning(lcGroup).noquote() << "no connection values for device" << data.serviceId;
        m_session->start(data);
        setStatus(Status::Unavailable);
        return;
    }
    setStatus(Status::Connecting);
    m_session->start(data);
    // The pause was asked of the earlier stream, so the newly started one has to be put on standby
    // as well.
    if (m_paused) {
        m_session->streamController()->setSessionMode(Standby);
    }
}

// Records the wish even when the tile is Unavailable and there is no stream to switch;
// setStreamingData() applies it at the next start. Calling it with the present value does nothing,
// so the mode is not sent twice.
void SubController::setPaused(bool paused)
{
    if (paused == m_paused) {
        return;
    }
    m_paused = paused;
    // Play reports are ignored during a pause, so a count from before it must not add up with
    // those that come after.
    m_reportsWithoutFrames = 0;
    if (m_status == Status::Unavailable) {
        return;
    }
    StreamController* controller = m_session->streamController();
    if (paused) {
        controller->setSessionMode(Standby);
        return;
    }
    // The session's tile mode asks for a larger row; the tile's own stream is the table's last row.
    controller->setSessionMode(Tile);
    // Has to follow the change of mode, which would otherwise replace this level with its own.
    // Rows count from 0, hence the - 1.
    controller->onVideoLevelChanged(kVideoLevelCount - 1);
}

void SubController::restartStream()
{
    // Here the argument is m_data itself, so the assignment in setStreamingData() leaves the
    // record as it is.
    setStreamingData(m_data);
}

// Stores the text as well as the status, so that clock ticks and resizes can redraw the line
// without choosing it again.
void SubController::setStatus(Status status)
{
    m_status = status;
    QString text;
    switch (status) {
    case Status::Connecting:
        text = tr("Connecting");
        break;
    case Status::Connected:
        text = tr("Connected");
        break;
    case Status::Reconnecting:
        text = tr("Reconnecting");
        break;
    case Status::NoPicture:
        text = tr("No new picture");
        break;
    case Status::Unavailable:
        text = tr("Could not connect");
        break;
    }
    m_statusText = text;
    showStatusText();
}

// Fits both lines by hand, since a QLabel does not shorten rich text with an ellipsis. The
// measured pixel size of the second line is written into its HTML, so it is drawn at the size it
// was measured for.
void SubController::showStatusText()
{
    const int room = width() - m_statusLabel->margin() * 2;
    const QFont font = m_statusLabel->font();
    QString status;
    QString remaining;
    // Both sizes are the same, so the status keeps its 14 pixels and is cut when it is too wide.
    fitOneLine(m_statusText, font, room, kStatusPixelSize, kStatusPixelSize, &status);
    const int remainingSize =
        fitOneLine(tr("Remaining time") + QStringLiteral(": ") + remainingTimeText(m_data.expireTime), font,
                   room, kRemainingPixelSize, kRemainingMinPixelSize, &remaining);
    m_statusLabel->setText(QStringLiteral("<p><font color='#FFFFFF' style='font-size: %1px'>%2\n</font><br>"
                                          "<font color='#FFFFFF' style='font-size: %3px'>%4</font></p>")
                               .arg(QString::number(kStatusPixelSize), status.toHtmlEscaped(),
                                    QString::number(remainingSize), remaining.toHtmlEscaped()));
}

void SubController::onConnectionState(int state)
{
    // A tile without connection values keeps its message until setStreamingData() is called again.
    if (m_status == Status::Unavailable) {
        return;
    }
    if (state == SWDataSourceListener::StateConnecting) {
        setStatus(Status::Connecting);
    } else if (state == SWDataSourceListener::StateConnected) {
        // A new connection starts counting afresh, so empty reports from before a reconnect do not
        // bring up NoPicture early.
        m_reportsWithoutFrames = 0;
        setStatus(Status::Connected);
    } else if (state == SWDataSourceListener::StateReconnecting) {
        setStatus(Status::Reconnecting);
    }
}

// Switches between Connected and NoPicture by counting reports in a row that show no frames.
// Reports with fps 0, 0 and 30 take the count to 1, 2 and back to 0, so a single report with
// frames restores Connected. In other states the reports are ignored, so they cannot hide
// Connecting or Reconnecting.
void SubController::onPlayInfo(const QString& info)
{
    if (m_paused || (m_status != Status::Connected && m_status != Status::NoPicture)) {
        return;
    }
    // Text that is not JSON, or that has no whole number under fps, reads as 0 and counts as a
    // report without frames.
    const int fps = QJsonDocument::fromJson(info.toUtf8()).object().value(QStringLiteral("fps")).toInt();
    m_reportsWithoutFrames = fps > 0 ? 0 : m_reportsWithoutFrames + 1;
    const Status next = m_reportsWithoutFrames >= kStaleReports ? Status::NoPicture : Status::Connected;
    // Leaves the label alone while nothing changes, as these reports keep coming.
    if (next != m_status) {
        setStatus(next);
    }
}

QString SubController::remainingTimeText(const QDateTime& expireTime)
{
    return remainingTimeText(expireTime, QDateTime::currentDateTime());
}

// Splits the seconds into days, hours, minutes and seconds, taking each part off before the next.
// 93784 seconds give 1 day with 7384 left, 2 hours with 184 left, then 3 minutes and 4 seconds. An
// invalid expiry time counts as 0 and shows zeros throughout. Since now is a parameter, the result
// does not depend on the clock.
QString SubController::remainingTimeText(const QDateTime& expireTime, const QDateTime& now)
{
    const qint64 s = expireTime.isValid() ? now.secsTo(expireTime) : 0;
    const qint64 days = s / 86400;
    qint64 r = s - days * 86400;
    const qint64 hours = r / 3600;
    r -= hours * 3600;
    const qint64 minutes = r / 60;
    const qint64 seconds = r - minutes * 60;
    return tr("%1d %2h %3min %4s").arg(days).arg(hours).arg(minutes).arg(seconds);
}

// Compares in lower case, so Monthly and MONTH give the same label. An unknown code is returned as
// it came, in its own case and untranslated, and an empty one stays empty.
QString SubController::payModeText(const QString& payMode)
{
    const QString code = payMode.toLower();
    if (code == QLatin1String("month") || code == QLatin1String("monthly")) {
        return tr("Monthly");
    }
    if (code == QLatin1String("week") || code == QLatin1String("weekly")) {
        return tr("Weekly");
    }
    if (code == QLatin1String("day") || code == QLatin1String("daily")) {
        return tr("Daily");
    }
    if (code == QLatin1String("hour") || code == QLatin1String("hourly")) {
        return tr("Hourly");
    }
    if (code == QLatin1String("year") || code == QLatin1String("yearly")) {
        return tr("Yearly");
    }
    if (code == QLatin1String("trial")) {
        return tr("Trial");
    }
    if (code == QLatin1String("free")) {
        return tr("Free");
    }
    return payMode;
}

QPoint SubController::touchPoint(int action, float percentX, float percentY, const QSize& screen)
{
    return DeviceSession::touchPoint(action, QPointF(percentX, percentY), screen);
}

void SubController::onSubControlTouchEvent(int action, float percentX, float percentY)
{
    // The session takes a list of points; a mirrored touch is a list of one.
    m_session->mirrorTouch(action, {QPointF(percentX, percentY)});
}

void SubController::onInputEvent(QString text)
{
    m_session->sendText(text);
}

void SubController::onFunctionBtnClicked(int keyType)
{
    m_session->clickFunctionKey(keyType);
}

void SubController::onKeyPressEvent(int keyType)
{
    m_session->pressKey(keyType);
}

void SubController::onKeyReleaseEvent(int keyType)
{
    m_session->releaseKey(keyType);
}

void SubController::onResizeSubController(QSize size)
{
    // The new size leads to resizeEvent(), which fits the labels and the hover panel to it.
    setFixedSize(size);
}

void SubController::enterEvent(EnterEvent* event)
{
    // The labels and the video are siblings of the panel, so it is raised above them to be seen
    // and to get the clicks.
    m_hoverPanel->raise();
    m_hoverPanel->show();
    QWidget::enterEvent(event);
}

void SubController::leaveEvent(QEvent* event)
{
    // Moving onto the panel or one of its buttons does not lead here, because they are children of
    // the tile and Qt sends no leave event for that.
    m_hoverPanel->hide();
    QWidget::leaveEvent(event);
}

void SubController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_hoverPanel->setFixedSize(event->size());
    m_nameLabel->setFixedWidth(event->size().width());
    m_statusLabel->setFixedWidth(event->size().width());
    // The label is placed by hand and not by the layout, so it has to be moved to the new bottom
    // edge.
    m_statusLabel->move(0, height() - m_statusLabel->height());
    // The width decides the font size and where the text is cut, so both lines are fitted again.
    showStatusText();
}

StreamController* SubController::streamController() const
{
    return m_session->streamController();
}

VideoView* SubController::videoView() const
{
    return m_view;
}
