#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Keeps the texts of a widget that its code sets from outside (a question's text, a popup's labels)
// in the user's language: `texts` runs at once and again whenever the widget receives a language
// change. The follower is a child of the widget and goes with it. GUI thread only.
class LanguageFollower : public QObject
{
    Q_OBJECT

public:
    static void follow(QWidget* widget, std::function<void()> texts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LanguageFollower(QWidget* widget, std::function<void()> texts);

    std::function<void()> m_texts;
};
