#include "widgets/languagefollower.h"

#include <QEvent>
#include <QWidget>

void LanguageFollower::follow(QWidget* widget, std::function<void()> texts)
{
    texts();
    new LanguageFollower(widget, std::move(texts));
}

LanguageFollower::LanguageFollower(QWidget* widget, std::function<void()> texts)
    : QObject(widget), m_texts(std::move(texts))
{
    widget->installEventFilter(this);
}

bool LanguageFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && watched == parent()) {
        m_texts();
    }
    return QObject::eventFilter(watched, event);
}
