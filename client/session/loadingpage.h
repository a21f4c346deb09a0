#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// Fills a device window while the device is applied for: a small loading animation above the text
// "Initialising". GUI thread.
class LoadingPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingPage(QWidget* parent = nullptr);

    QMovie* movie() const { return m_movie; }

protected:
    // A language change sets the text again in the new language.
    void changeEvent(QEvent* event) override;

private:
    QMovie* m_movie = nullptr; // owned (Qt child)
    QLabel* m_text = nullptr;  // Qt child
};
