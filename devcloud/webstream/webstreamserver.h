#pragma once

#include "webstream/webstreampages.h"

#include <QHostAddress>
#include <QThread>

// The local cloud's web stream endpoint, off the API's thread: the pages (WebStreamPages, the
// WebSocket server and a relay per page) live on a thread of their own, so that no page's messages
// are read or parsed where the API answers, and every relay's JPEG pictures are encoded on one
// encoder thread. Made, used and destroyed on one thread (the service's main thread); owns both
// threads and the pages.
class WebStreamServer
{
public:
    // Relays log in to the devices at deviceHost:devicePort.
    WebStreamServer(const QHostAddress& deviceHost, quint16 devicePort,
                    const WebStreamPages::Limits& limits = WebStreamPages::Limits());
    ~WebStreamServer();
    WebStreamServer(const WebStreamServer&) = delete;
    WebStreamServer& operator=(const WebStreamServer&) = delete;

    // Port 0 picks a free port. False when the port is taken. Once only.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }
    // Stops taking new pages; returns without waiting.
    void close();

private:
    QThread m_pagesThread;
    QThread m_encoderThread;
    WebStreamPages* m_pages = nullptr; // lives on m_pagesThread
    QHostAddress m_deviceHost;
    quint16 m_devicePort;
    WebStreamPages::Limits m_limits;
    quint16 m_port = 0;
};
