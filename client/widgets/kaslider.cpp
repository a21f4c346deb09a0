/*
 * Ties a parentless value bubble to a slider through the slider's events: entering places and
 * shows it, leaving or hiding takes it away. Value changes go through the same placement step,
 * whether or not the bubble is visible. Positions are worked out in screen coordinates, since the
 * bubble is a window of its own.
 */
#include "widgets/kaslider.h"

#include "widgets/kabubble.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kBubbleFontPixelSize = 12;

QFont bubbleFont(QFont font)
{
    font.setPixelSize(kBubbleFontPixelSize);
    return font;
}

} // namespace

KaSlider::KaSlider(QWidget* parent) : QSlider(parent)
{
    setUp();
}

KaSlider::KaSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    setUp();
}

KaSlider::~KaSlider()
{
    // No Qt parent owns the bubble, so it has to be deleted here; its label goes with it.
    delete m_bubble;
}

void KaSlider::setUp()
{
    setFocusPolicy(Qt::NoFocus);

    m_bubble = new KaBubble(nullptr);
    m_bubble->setColor(QColor(48, 49, 51, 255));
    m_bubble->setDirection(KaBubble::Bottom);
    auto* contentLayout = new QHBoxLayout(m_bubble->contentWidget());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setAlignment(Qt::AlignCenter);
    m_valueLabel = new QLabel(m_bubble->contentWidget());
    m_valueLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_valueLabel->setFont(bubbleFont(m_valueLabel->font()));
    m_valueLabel->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(m_valueLabel);

    setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 6px; background: transparent; }"
        "QSlider::handle:horizontal { background: white; border: 2px solid #07CCFB; width: 12px;"
        " height: 20px; border-radius: 8px; margin: -5px 0; }"
        "QSlider::sub-page:horizontal { background: #07CCFB; height: 6px; border-radius: 3px; }"
        "QSlider::add-page:horizontal { background: white; height: 6px; border-radius: 3px; }"));

    connect(this, &QSlider::valueChanged, this, &KaSlider::onValueChanged);
}

void KaSlider::onValueChanged(int value)
{
    placeBubble(value);
}

void KaSlider::placeBubble(int value)
{
    const QString text = QString::number(value);
    const int textWidth = QFontMetrics(bubbleFont(m_valueLabel->font())).horizontalAdvance(text);
    m_valueLabel->setText(text);
    // Sized before placing, since x and y below use the bubble's new width and height.
    m_bubble->setFixedSize(textWidth + 32, 32);

    // The range may be as wide as int allows: compute in 64 bits.
    const qint64 range = qint64(maximum()) - minimum();
    // Equal limits give 0 instead of a division by zero. Otherwise, on a slider 200 wide with
    // range 0 to 100, value 75 lies at offset 150.
    const int offset = range == 0 ? 0 : int(qint64(width()) * (qint64(value) - minimum()) / range);
    // Near the minimum the bubble would stick out to the left over the slider's label: it starts at
    // the slider's left edge at the furthest.
    const QPoint global = mapToGlobal(QPoint(0, 0));
    // With the slider at screen x 300 and a bubble 50 wide, offset 150 gives x 400, while offset
    // 20 would give 270 and is held at 300.
    const int x = qMax(global.x() + offset - m_bubble->width(), global.x());
    m_bubble->setGeometry(x, global.y() - m_bubble->height(), m_bubble->width(), m_bubble->height());
}

void KaSlider::enterEvent(EnterEvent* event)
{
    QSlider::enterEvent(event);
    // Placed again on entry, because the window may have moved since the last value change.
    placeBubble(value());
    m_bubble->show();
}

void KaSlider::leaveEvent(QEvent* event)
{
    QSlider::leaveEvent(event);
    m_bubble->hide();
}

void KaSlider::hideEvent(QHideEvent* event)
{
    QSlider::hideEvent(event);
    // As a separate window, the bubble would otherwise stay on screen when the slider is hidden
    // under the mouse.
    m_bubble->hide();
}
