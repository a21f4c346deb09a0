#pragma once

#include <QPointer>
#include <QWebEngineView>

class KaJsApi;
class QWebChannel;
class QWebEnginePage;

// The browser view of a KaWebContainer. Publishes one bridge object to its page's scripts as
// "clientApi" over a web channel that the view owns. GUI thread only.
class KaWebView : public QWebEngineView
{
    Q_OBJECT

public:
    // `parent` is the hosting container; the container replaces the view's own page right after.
    explicit KaWebView(QWidget* parent);
    ~KaWebView() override;

    // Registers `api` as "clientApi" on a new web channel of the current page. A null object or the
    // one already set is ignored. The bridge object is not owned here (it is normally a child of the
    // view).
    void setJsApi(KaJsApi* api);
    KaJsApi* jsApi() const;
    // The widget given at construction.
    QWidget* container() const;

private:
    QPointer<KaJsApi> m_api;
    QWidget* m_container;
    QWebChannel* m_channel = nullptr;
    QPointer<QWebEnginePage> m_channelPage;
};
