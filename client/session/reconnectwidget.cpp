/*
 * Shows how long a connection has been down on a translucent overlay, and offers Retry and Close
 * once m_giveUpMs has passed. streamDown() or restart() starts the clock and a one-second ticker;
 * each tick refreshes the text through showState() until tick() gives up and emits sigGaveUp().
 * The buttons only emit signals, so retrying is up to their receiver.
 */
#include "session/reconnectwidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTickMs = 1000;

const char* const kRetryStyle =
    "QPushButton{background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
    "stop:0 rgba(247, 70, 70, 1), stop:1 rgba(255, 154, 122, 1));"
    "border-radius: 4px; border: 1px solid white; color: white; font-size: 14px;}";
const char* const kCloseStyle = "QPushButton{background: black; border-radius: 4px; border: 1px solid white;"
                                "color: white; font-size: 14px;}";

} // namespace

ReconnectWidget::ReconnectWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();

    m_titleLabel = new QLabel(this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setStyleSheet("background: transparent; color: white; font-size: 16px; font-weight: bold;");
    layout->addWidget(m_titleLabel);

    m_detailLabel = new QLabel(this);
    m_detailLabel->setAlignment(Qt::AlignCenter);
    m_detailLabel->setWordWrap(true);
    m_detailLabel->setStyleSheet("background: transparent; color: white; font-size: 13px;");
    layout->addWidget(m_detailLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    m_retryButton = new QPushButton(this);
    m_retryButton->setFixedSize(100, 32);
    m_retryButton->setStyleSheet(kRetryStyle);
    buttons->addWidget(m_retryButton);
    m_closeButton = new QPushButton(this);
    m_closeButton->setFixedSize(100, 32);
    m_closeButton->setStyleSheet(kCloseStyle);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    retranslate();
    layout->addLayout(buttons);
    layout->addStretch();

    m_ticker = new QTimer(this);
    m_ticker->setInterval(kTickMs);
    // A coarse timer may be off by 5 percent, 50 ms here, enough to make the shown seconds visibly
    // uneven.
    m_ticker->setTimerType(Qt::PreciseTimer);
    connect(m_ticker, &QTimer::timeout, this, &ReconnectWidget::tick);
    connect(m_retryButton, &QPushButton::clicked, this, &ReconnectWidget::sigRetryBtnClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &ReconnectWidget::sigCloseBtnClicked);

    hide();
}

void ReconnectWidget::streamDown(qint64 downMs)
{
    // Further reports while the overlay is up must not reset the running clock.
    if (m_state != State::Hidden) {
        return;
    }
    restart();
    // Set after restart(), which zeroes it. With downMs 3500 the text starts at 3 s and reads 4 s
    // after the next tick.
    m_downBeforeMs = qMax<qint64>(0, downMs);
    // Repeated because restart() has already written the text with a count of zero.
    showState(State::Reconnecting);
}

// Also leads out of the unreachable state: the count begins at zero and the full waiting time
// applies again.
void ReconnectWidget::restart()
{
    m_down.start();
    m_downBeforeMs = 0;
    m_ticker->start();
    showState(State::Reconnecting);
}

void ReconnectWidget::hideOverlay()
{
    m_ticker->stop();
    // An invalid clock makes msDown() return 0 while the overlay is hidden.
    m_down.invalidate();
    showState(State::Hidden);
}

qint64 ReconnectWidget::msDown() const
{
    return m_down.isValid() ? m_downBeforeMs + m_down.elapsed() : 0;
}

int ReconnectWidget::secondsDown() const
{
    return int(msDown() / 1000);
}

void ReconnectWidget::tick()
{
    if (m_state == State::Reconnecting && msDown() >= m_giveUpMs) {
        m_ticker->stop();
        showState(State::Unreachable);
        // Emitted last, so a slot that calls restart() or hideOverlay() directly has the final
        // word; the return keeps the code below from running after it.
        emit sigGaveUp();
        return;
    }
    showState(m_state);
}

void ReconnectWidget::retranslate()
{
    m_retryButton->setText(tr("Retry"));
    m_closeButton->setText(tr("Close"));
}

void ReconnectWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The title and detail depend on the state, so showing the same state again translates
        // them.
        showState(m_state);
    }
    QWidget::changeEvent(event);
}

void ReconnectWidget::showState(State state)
{
    m_state = state;
    m_retryButton->setVisible(state == State::Unreachable);
    m_closeButton->setVisible(state == State::Unreachable);
    if (state == State::Reconnecting) {
        m_titleLabel->setText(tr("Reconnecting…"));
        m_detailLabel->setText(tr("Connection lost %1 s ago").arg(secondsDown()));
    } else if (state == State::Unreachable) {
        m_titleLabel->setText(tr("The device could not be reached"));
        m_detailLabel->setText(tr("Check the network connection, then try again."));
    }
    setVisible(state != State::Hidden);
    // False while the parent is hidden, even after setVisible(true). Raising puts the overlay
    // above sibling widgets.
    if (isVisible()) {
        raise();
    }
}

void ReconnectWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // An alpha of 150 out of 255 darkens by about 59 percent and leaves what lies beneath visible.
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRect(rect());
}
