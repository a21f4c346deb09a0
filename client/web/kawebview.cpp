#include "web/kawebview.h"

#include "web/kajsapi.h"

#include <QWebChannel>
#include <QWebEnginePage>

KaWebView::KaWebView(QWidget* parent) : QWebEngineView(parent), m_container(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

KaWebView::~KaWebView()
{
    // The channel dies with this view, the page (owned by the container) may live a little longer.
    if (m_channelPage) {
        m_channelPage->setWebChannel(nullptr);
    }
}

void KaWebView::setJsApi(KaJsApi* api)
{
    if (!api || api == m_api) {
        return;
    }
    m_api = api;
    QWebChannel* previous = m_channel;
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("clientApi"), api);
    m_channelPage = page();
    m_channelPage->setWebChannel(m_channel);
    delete previous;
}

KaJsApi* KaWebView::jsApi() const
{
    return m_api;
}

QWidget* KaWebView::container() const
{
    return m_container;
}
