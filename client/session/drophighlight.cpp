/*
 * Paints a translucent layer with a dashed frame and a centred line of text over its parent, on
 * top of its siblings.
 */
#include "session/drophighlight.h"

#include <QPainter>
#include <QPen>

namespace {

const QColor kTint(255, 155, 122, 70);
const QColor kFrame(255, 155, 122, 255);
constexpr int kFrameWidth = 3;
constexpr int kTextPixelSize = 15;

} // namespace

DropHighlight::DropHighlight(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void DropHighlight::showOver()
{
    // The area is read at each call, so the highlight fits the parent's size at that moment.
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
    }
    show();
    raise();
}

QString DropHighlight::text() const
{
    return tr("Drop to send to the phone's downloads");
}

void DropHighlight::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), kTint);
    QPen pen(kFrame, kFrameWidth, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Integer division: 3 / 2 + 4 = 5 pixels, which keeps the whole pen width inside the widget.
    const int inset = kFrameWidth / 2 + 4;
    painter.drawRect(rect().adjusted(inset, inset, -inset, -inset));
    QFont font = painter.font();
    font.setPixelSize(kTextPixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The 16 pixel margin keeps wrapped text clear of the frame.
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, text());
}
