#include "webstream/webstreamserver.h"

WebStreamServer::WebStreamServer(const QHostAddress& deviceHost, quint16 devicePort,
                                 const WebStreamPages::Limits& limits)
    : m_deviceHost(deviceHost), m_devicePort(devicePort), m_limits(limits)
{
    m_pagesThread.setObjectName(QStringLiteral("webstream pages"));
    m_encoderThread.setObjectName(QStringLiteral("webstream encoder"));
    m_encoderThread.start();
}

WebStreamServer::~WebStreamServer()
{
    // The pages go first, on their thread: their relays hand their pumps to the encoder thread,
    // which then drains and ends.
    if (m_pages) {
        WebStreamPages* pages = m_pages;
        QMetaObject::invokeMethod(
            pages, [pages] { delete pages; }, Qt::BlockingQueuedConnection);
        m_pagesThread.quit();
        m_pagesThread.wait();
    }
    m_encoderThread.quit();
    m_encoderThread.wait();
}

bool WebStreamServer::listen(const QHostAddress& address, quint16 port)
{
    if (m_pages)
        return false;
    auto* pages = new WebStreamPages(m_deviceHost, m_devicePort, m_limits, &m_encoderThread);
    if (!pages->listen(address, port)) {
        delete pages;
        return false;
    }
    m_port = pages->port();
    pages->moveToThread(&m_pagesThread);
    m_pagesThread.start();
    m_pages = pages;
    return true;
}

void WebStreamServer::close()
{
    if (WebStreamPages* pages = m_pages)
        QMetaObject::invokeMethod(
            pages, [pages] { pages->close(); }, Qt::QueuedConnection);
}
