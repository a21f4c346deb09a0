#include "widgets/menubutton.h"

#include "widgets/kabubble.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

// The bubble has no parent, so the destructor has to dispose of it.
MenuButton::MenuButton(QWidget* parent) : QPushButton(parent), m_bubble(new KaBubble(nullptr))
{
    m_bubble->setColor(QColor(48, 49, 51, 255));
    m_bubble->setDirection(KaBubble::Right);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(45, 45);
    setIconSize(QSize(26, 26));
}

MenuButton::~MenuButton()
{
    m_bubble->deleteLater();
}

void MenuButton::setTipText(const QString& text)
{
    m_tipText = text;
    // The tip is what a screen reader reads for the button, also for one with a text ("?").
    setAccessibleName(text);
    setAccessibleDescription(text);
    QWidget* content = m_bubble->contentWidget();
    auto* layout = qobject_cast<QHBoxLayout*>(content->layout());
    QLabel* label = content->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (layout == nullptr) {
        layout = new QHBoxLayout(content);
        layout->setAlignment(Qt::AlignCenter);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (label == nullptr) {
        label = new QLabel(content);
        label->setStyleSheet("color: white");
        layout->addWidget(label);
    }
    // The tip is drawn in the font its bubble is sized for, so that it is never cut off.
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setText(text);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    m_bubble->setFixedSize(textWidth + 32, 32);
}

void MenuButton::enterEvent(EnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (m_tipText.isEmpty()) {
        return;
    }
    const QPoint global =
        parentWidget() != nullptr ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
    m_bubble->move(global.x() - m_bubble->width(), global.y() + (height() - m_bubble->height()) / 2);
    m_bubble->show();
}

void MenuButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_bubble->hide();
}
