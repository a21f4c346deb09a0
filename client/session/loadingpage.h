#pragma once

#include <QWidget>

class QMovie;

// Fills a device window while the device is applied for: a small loading animation above the text
// "Initialising". GUI thread.
class LoadingPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingPage(QWidget* parent = nullptr);

    QMovie* movie() const { return m_movie; }

private:
    QMovie* m_movie = nullptr; // owned (Qt child)
};
