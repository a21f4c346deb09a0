#pragma once

#include "web/kawebcontainer.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QHBoxLayout;

// The web-hosted device window: a frameless, translucent top-level window whose whole content is
// the web application's device page in its own KaWebContainer, with a WebSingleControllerJsApi as
// the page's bridge. The page draws its own title bar and drives the window through the bridge's
// window commands (the six slots below).
//
// Parentless; the creator (KaMainWindowJsApi) keeps a QPointer and shows it again for the same
// device. Closing it from the page releases its page (the container is deleted) but keeps the
// window; showPage() builds and loads the page again. Maximising (the page's title bar) enlarges
// the window keeping its aspect, centred on the screen's available area; restoring brings back the
// size and place it had. GUI thread only.
class WebSingleController : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 390;
    static constexpr int kHeight = 640;

    WebSingleController();

    // Builds the content (container, bridge, window connections) and loads `url`, parsed tolerantly.
    // A page already shown is released first.
    void loadPage(const QString& url);
    // Loads the last page again when onCloseWindow released it; otherwise nothing.
    void showPage();

    // The current container; null after onCloseWindow released it.
    KaWebContainer* webContainer() const { return m_container; }
    bool isPageReleased() const { return m_pageReleased; }
    bool isWindowMaximized() const { return m_maximized; }
    QRect savedGeometry() const { return m_normalGeometry; }
    // The size of a maximised window: the window's own size enlarged (or reduced) to the largest that
    // fits `available` with the same aspect, so the device's picture grows without being stretched.
    static QSize maximizedSize(const QSize& available);

public slots:
    void onSetWindowSize(int width, int height);
    void onMoveWindow(int x, int y);
    void onCloseWindow();
    void onMinimizeWindow();
    void onMaximizeWindow();
    void onRestoreWindow();
    // Ctrl+V: the PC's clipboard text goes to the page, which types it into the phone.
    void pasteClipboard();

private:
    // Schedules the deletion of the current container, if any (it may be running a bridge call).
    void releaseContainer();

    bool m_maximized = false;
    bool m_pageReleased = false;
    QHBoxLayout* m_layout = nullptr;
    QPointer<KaWebContainer> m_container; // child; deleted (later) by onCloseWindow
    QSize m_requestedSize;
    QRect m_normalGeometry;
    QString m_url;
};
