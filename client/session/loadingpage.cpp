#include "session/loadingpage.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

LoadingPage::LoadingPage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    // The style sheet's background fills the page also as a child of the window.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("background-color: #F5F7FA;");
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);

    auto* animation = new QLabel(this);
    animation->setFixedSize(16, 16);
    m_movie = new QMovie(":/gif/loading.gif", QByteArray(), this);
    m_movie->setCacheMode(QMovie::CacheNone);
    m_movie->setScaledSize(QSize(16, 16));
    animation->setMovie(m_movie);
    m_movie->start();
    layout->addWidget(animation, 0, Qt::AlignHCenter);

    m_text = new QLabel(tr("Initialising"), this);
    m_text->setFixedHeight(18);
    m_text->setStyleSheet("color: #606266; font-size: 14px;");
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
}

void LoadingPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_text->setText(tr("Initialising"));
    }
    QWidget::changeEvent(event);
}
