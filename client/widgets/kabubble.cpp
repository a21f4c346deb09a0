/*
 * Paints a rounded body and a triangle in one colour on a translucent window. setDirection
 * reserves layout space on the arrow's side, and paintEvent divides the window to match; both work
 * from m_arrowHeight. The first paint also fixes the arrow's offset, so size and direction should
 * be settled before the bubble is shown.
 */
#include "widgets/kabubble.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPolygon>

KaBubble::KaBubble(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QHBoxLayout(this);
    m_contentWidget = new QWidget(this);
    m_layout->addWidget(m_contentWidget);
}

void KaBubble::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void KaBubble::setDirection(int direction)
{
    m_direction = direction;
    const int h = m_arrowHeight;
    switch (direction) {
    case Left:
        // With an arrow height of 5, the arrow's side gets 7 pixels: 5 for the arrow and the 2
        // that the other sides have.
        m_layout->setContentsMargins(h + 2, 2, 2, 2);
        break;
    case Top:
        m_layout->setContentsMargins(2, h + 2, 2, 2);
        break;
    case Right:
        m_layout->setContentsMargins(2, 2, h + 2, 2);
        break;
    case Bottom:
        m_layout->setContentsMargins(2, 2, 2, h + 2);
        break;
    default:
        break;
    }
    update();
}

void KaBubble::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    const int w = m_arrowWidth;
    const int h = m_arrowHeight;
    if (m_arrowPosition == -1) {
        m_arrowPosition = (m_direction == Left || m_direction == Right) ? H / 2 : W / 2;
    }
    const int p = m_arrowPosition;

    QPolygon arrow;
    QRect body;
    switch (m_direction) {
    case Left:
        // With p = 20, w = 10 and h = 5 the tip is (0, 20) and the base runs from (5, 15) to (5,
        // 25), exactly where the body begins.
        arrow << QPoint(0, p) << QPoint(h, p - w / 2) << QPoint(h, p + w / 2);
        body = QRect(h, 0, W - h, H);
        break;
    case Top:
        arrow << QPoint(p, 0) << QPoint(p - w / 2, h) << QPoint(p + w / 2, h);
        body = QRect(0, h, W, H - h);
        break;
    case Right:
        arrow << QPoint(W, p) << QPoint(W - h, p - w / 2) << QPoint(W - h, p + w / 2);
        body = QRect(0, 0, W - h, H);
        break;
    case Bottom:
        arrow << QPoint(p, H) << QPoint(p - w / 2, H - h) << QPoint(p + w / 2, H - h);
        body = QRect(0, 0, W, H - h);
        break;
    default:
        return;
    }

    const QColor color = m_color.isValid() ? m_color : QColor(Qt::black);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen and brush share the colour, so no outline shows where arrow and body meet.
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawRoundedRect(body, 4, 4);
    painter.drawPolygon(arrow, Qt::OddEvenFill);
}
