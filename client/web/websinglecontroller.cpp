/*
 * Runs a frameless window around a web page that controls it through a bridge object. loadPage()
 * builds a fresh container and bridge and connects the bridge's signals to the window slots before
 * the URL is loaded. Closing from the page drops the container but keeps the URL, from which
 * showPage() rebuilds it. Maximising saves the geometry that restoring brings back, and
 * m_maximized keeps the two in step.
 */
#include "web/websinglecontroller.h"

#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/websinglecontrollerjsapi.h"
#include "web/weburlpolicy.h"
#include "widgets/kawindowbase.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QShortcut>
#include <QWebEnginePage>

WebSingleController::WebSingleController() : QWidget(nullptr)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(340, kHeight);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    connect(paste, &QShortcut::activated, this, &WebSingleController::pasteClipboard);
}

void WebSingleController::pasteClipboard()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    QWebEnginePage* page = m_container ? m_container->webView()->page() : nullptr;
    // Only the application's own page gets the PC's clipboard.
    if (!page || text.isEmpty() || !WebUrlPolicy::isAppUrl(page->url())) {
        return;
    }
    // The text goes as a JSON string literal, so that no clipboard content can change the script;
    // it is not logged (a clipboard may hold a password).
    const QByteArray literal = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Cuts off the array brackets to leave the bare literal: the text a"b is serialised as
    // ["a\"b"], 8 bytes, of which the middle 6 are kept.
    const QString argument = QString::fromUtf8(literal.mid(1, literal.size() - 2));
    page->runJavaScript(
        QStringLiteral("window.onDevicePagePaste && window.onDevicePagePaste(%1)").arg(argument));
}

void WebSingleController::loadPage(const QString& url)
{
    // showPage() passes m_url itself, so this can be a self-assignment, which leaves the string
    // unchanged.
    m_url = url;
    m_pageReleased = false;
    setFixedSize(kWidth, kHeight);
    releaseContainer();

    m_container = new KaWebContainer(this);
    m_container->setAttribute(Qt::WA_TranslucentBackground);
    m_container->setStyleSheet(QStringLiteral("border-radius:10px;"));
    m_container->webView()->setAttribute(Qt::WA_MouseTracking);

    // A child of the view, so the bridge and its connections go when the container is deleted.
    auto* api = new WebSingleControllerJsApi(m_container->webView());
    m_container->setJsApi(api);
    connect(api, &KaJsApi::sigSetWindowSize, this, &WebSingleController::onSetWindowSize);
    connect(api, &KaJsApi::sigMoveWindow, this, &WebSingleController::onMoveWindow);
    connect(api, &KaJsApi::sigCloseWindow, this, &WebSingleController::onCloseWindow);
    connect(api, &KaJsApi::sigMinimizeWindow, this, &WebSingleController::onMinimizeWindow);
    connect(api, &KaJsApi::sigMaximizeWindow, this, &WebSingleController::onMaximizeWindow);
    connect(api, &KaJsApi::sigRestoreWindow, this, &WebSingleController::onRestoreWindow);

    m_layout->addWidget(m_container);
    m_container->setUrl(url);
}

void WebSingleController::showPage()
{
    if (m_pageReleased && !m_url.isEmpty()) {
        loadPage(m_url);
    }
}

void WebSingleController::onSetWindowSize(int width, int height)
{
    m_requestedSize = QSize(width, height);
    resize(m_requestedSize);
    moveToScreenCenter(this);
    raise();
    repaint();
}

void WebSingleController::onMoveWindow(int x, int y)
{
    // x and y are offsets, not a screen position: from (100, 50), a call with (5, -3) moves the
    // window to (105, 47).
    move(pos() + QPoint(x, y));
    if (m_requestedSize.isValid() && !m_maximized) {
        resize(m_requestedSize);
    }
}

void WebSingleController::onCloseWindow()
{
    close();
    releaseContainer();
    // Set here and not in releaseContainer(), because loadPage() calls that too when it replaces a
    // page.
    m_pageReleased = true;
}

void WebSingleController::releaseContainer()
{
    if (m_container) {
        m_layout->removeWidget(m_container);
        m_container->deleteLater();
        // Cleared by hand because the deletion comes later, and until then the QPointer would
        // still point to the old container.
        m_container = nullptr;
    }
}

void WebSingleController::onMinimizeWindow()
{
    showMinimized();
}

void WebSingleController::onMaximizeWindow()
{
    // A second call would overwrite the saved geometry with the maximised one.
    if (m_maximized) {
        return;
    }
    m_normalGeometry = QRect(pos(), size());
    // Null when the window's top-left corner lies outside every screen.
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = maximizedSize(area.size());
    setFixedSize(size);
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    m_maximized = true;
}

QSize WebSingleController::maximizedSize(const QSize& available)
{
    // Scales from 390 x 640, not from the current size: in an area of 1920 x 1040 the height is
    // the limit, 1040 * 390 / 640 gives 633, and the result is 633 x 1040.
    return QSize(kWidth, kHeight).scaled(available, Qt::KeepAspectRatio);
}

void WebSingleController::onRestoreWindow()
{
    if (!m_maximized) {
        return;
    }
    setFixedSize(m_normalGeometry.size());
    move(m_normalGeometry.topLeft());
    m_maximized = false;
}
