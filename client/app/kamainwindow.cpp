/*
 * Runs a frameless window whose user interface is a web page: signals of the page's bridge object
 * arrive in the slots here, and the maximised state goes back through notifyWindowMaximized(). A
 * change of layout sets m_contentSize, which excludes the shadow margin, and then calls
 * updateWindowSize(). m_shortcutEnabled also marks the signed-in layout, so it decides both
 * whether F11 works and whether a placement is stored. An update chosen for later is only
 * remembered, and the destructor starts it.
 */
#include "app/kamainwindow.h"

#include "app/logmanager.h"
#include "app/translatemanager.h"
#include "net/httphelper.h"
#include "platform/legacyinstall.h"
#include "swplay/swruntime.h"
#include "update/kaupdatedialog.h"
#include "update/pendinginstaller.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "widgets/accessiblenames.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"
#include "widgets/windowplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kLoginWidth = 300;
constexpr int kLoginHeight = 488;
constexpr int kLoggedInMinWidth = 1000;
constexpr int kLoggedInMinHeight = 720;
constexpr int kShadowWidth = 10;
constexpr int kMaximizeOverhang = 3;
// The signed-in window's placement in the config file.
constexpr char kPlacementKey[] = "main";

} // namespace

KaMainWindow::KaMainWindow(QWidget* parent) : KaWindowBase(parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/icon/kavio.ico")));
    AccessibleNames::install();

    m_contentSize = QSize(kLoginWidth, kLoginHeight);
    setSizeLocked(true);
    updateWindowSize();

    m_backgroundColor = Qt::transparent;

    buildPage();

    m_titleBar->hide();
    m_titleBar->setFixedHeight(0);

    const QString logDir =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/log");
    // mkpath, not mkdir: on the first run the application data folder itself does not exist yet.
    QDir().mkpath(logDir);
    // Paired with deinit() in the destructor. The byte array behind the pointer lives only until
    // this statement ends.
    SWRuntime::getInstance()->init(1, logDir.toUtf8().constData());

    TranslateManager::instance()->onLanguegeChanged(QStringLiteral("en"));

    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(shortcut, &QShortcut::activated, this, &KaMainWindow::onMaximumShortcutActivated);

    LogManager::instance();

    checkH5Version();
}

KaMainWindow::~KaMainWindow()
{
    // The dialog has no parent, so Qt's ownership does not delete it along with this window. With
    // no dialog open the pointer is null and the delete does nothing.
    delete m_updateDialog.data();
    SWRuntime::getInstance()->deinit();
    // The user has quit: the installer installs and leaves the client closed.
    if (m_delayInstall && QFile::exists(m_installerPath)) {
        PendingInstaller::start(m_installerPath, InstallerPlatform::AfterInstall::StayClosed);
    }
}

KaWebContainer* KaMainWindow::webContainer() const
{
    return m_webContainer.data();
}

QUrl KaMainWindow::mainPageUrl()
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/res/html/kavio/index.html"));
}

void KaMainWindow::buildPage()
{
    m_webContainer = new KaWebContainer(this);
    m_webContainer->setUrl(mainPageUrl().toString());
    KaWebView* view = m_webContainer->webView();
    view->setMouseTracking(true);

    auto* api = new KaMainWindowJsApi(view);
    m_webContainer->setJsApi(api);
    m_jsApi = api;
    // A freshly loaded page has lost what it was told before, so the state is sent again after
    // each successful load, including the reload in onLogout().
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok && m_jsApi) {
            m_jsApi->notifyWindowMaximized(m_isWindowMaximized);
        }
    });

    connect(api, &KaJsApi::sigSetWindowSize, this, &KaMainWindow::onSetWindowSize);
    connect(api, &KaJsApi::sigMoveWindow, this, &KaMainWindow::onMoveWindow);
    connect(api, &KaJsApi::sigCloseWindow, this, &KaMainWindow::onCloseWindow);
    connect(api, &KaJsApi::sigMinimizeWindow, this, &KaMainWindow::onMinimizeWindow);
    connect(api, &KaJsApi::sigMaximizeWindow, this, &KaMainWindow::onMaximizeWindow);
    connect(api, &KaJsApi::sigRestoreWindow, this, &KaMainWindow::onRestoreWindow);
    connect(api, &KaJsApi::sigSetLanguage, this, &KaMainWindow::onSetLanguage);
    connect(api, &KaMainWindowJsApi::sigLogout, this, &KaMainWindow::onLogout);
    connect(api, &KaMainWindowJsApi::sigUpdateNewVersion, this, &KaMainWindow::onUpdateNewVersion);

    m_mainLayout->addWidget(m_webContainer);
}

void KaMainWindow::updateWindowSize()
{
    // The margin is set before the base class does its sizing. Callers must therefore update
    // m_isWindowMaximized before they call this method.
    setShadowWidth(m_isWindowMaximized ? 0 : kShadowWidth);
    KaWindowBase::updateWindowSize();
}

void KaMainWindow::onSetWindowSize(int width, int height)
{
    setSizeLocked(false);
    const QSize margins(2 * kShadowWidth, 2 * kShadowWidth);
    // The signed-in minimum, but never more than the screen offers (a high scale factor).
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Width and height are capped separately: an available area of 1280 x 680 gives a minimum of
    // 1000 x 680.
    const QSize minimum = QSize(kLoggedInMinWidth, kLoggedInMinHeight)
                              .boundedTo(screen ? screen->availableGeometry().size()
                                                : QSize(kLoggedInMinWidth, kLoggedInMinHeight));
    setMinimumSize(minimum);
    // Where the signed-in window stood last time, else the page's size centred; either way wholly
    // on a screen that exists.
    const QRect frame =
        WindowPlacement::recalled(QLatin1String(kPlacementKey))
            .value_or(WindowPlacement::centred((QSize(width, height) + margins).expandedTo(minimum)));
    // A remembered frame wins over the page's width and height. Frames include the shadow, so it
    // is taken off again: 1220 x 820 leaves a content of 1200 x 800.
    m_contentSize = frame.size() - margins;
    setGeometry(frame);
    updateWindowSize();
    // From here on rememberPlacement() stores too, since it reads the same flag.
    m_shortcutEnabled = true;
}

void KaMainWindow::rememberPlacement()
{
    if (!m_shortcutEnabled) {
        return;
    }
    // A maximised window is remembered by the place it is restored to.
    const QSize margins(2 * kShadowWidth, 2 * kShadowWidth);
    // m_normalGeometry holds the content size while geometry() includes the shadow, so only the
    // first needs the margins: 1200 x 800 is stored as 1220 x 820.
    WindowPlacement::remember(QLatin1String(kPlacementKey),
                              m_isWindowMaximized
                                  ? QRect(m_normalGeometry.topLeft(), m_normalGeometry.size() + margins)
                                  : geometry());
}

void KaMainWindow::onMoveWindow(int x, int y)
{
    move(pos() + QPoint(x, y));
    updateWindowSize();
}

void KaMainWindow::onCloseWindow()
{
    rememberPlacement();
    close();
    if (m_webContainer) {
        // This slot runs from a signal of the bridge object, which is a child of the container's
        // web view. Deleting the container at once would destroy the sender in the middle of its
        // own signal.
        m_webContainer->deleteLater();
    }
}

void KaMainWindow::onMinimizeWindow()
{
    showMinimized();
}

void KaMainWindow::onMaximizeWindow()
{
    if (m_isWindowMaximized) {
        return;
    }
    // Set before setGeometry(), because the move event it causes already picks the margin by this
    // flag.
    m_isWindowMaximized = true;
    m_normalGeometry = QRect(pos(), m_contentSize);
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen) {
        // screenAt() returns null when the window's top-left corner lies on no screen, for
        // instance after a drag past an edge.
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    }
    const QRect a = screen ? screen->availableGeometry() : QRect(pos(), m_contentSize);
    // An available area of 1920 x 1040 at (0, 0) becomes 1926 x 1046 at (-3, -3).
    const QRect g = a.adjusted(-kMaximizeOverhang, -kMaximizeOverhang, kMaximizeOverhang, kMaximizeOverhang);
    m_contentSize = g.size();
    setGeometry(g);
    // The move event applies the margin of 0 too, but not when the window already stands at g.
    updateWindowSize();
    if (m_jsApi) {
        m_jsApi->notifyWindowMaximized(true);
    }
}

void KaMainWindow::onRestoreWindow()
{
    if (!m_isWindowMaximized) {
        return;
    }
    m_isWindowMaximized = false;
    m_contentSize = m_normalGeometry.size();
    setGeometry(m_normalGeometry);
    updateWindowSize();
    if (m_jsApi) {
        m_jsApi->notifyWindowMaximized(false);
    }
}

void KaMainWindow::onLogout()
{
    // Has to come first: the steps below replace the geometry and clear the flag that
    // rememberPlacement() depends on.
    rememberPlacement();
    if (m_webContainer) {
        m_webContainer->webView()->load(mainPageUrl());
    }
    // The signed-in minimum would otherwise keep the window from shrinking to the login size.
    setMinimumSize(kLoginWidth, kLoginHeight);
    setSizeLocked(true);
    m_contentSize = QSize(kLoginWidth, kLoginHeight);
    updateWindowSize();
    moveToScreenCenter(this);
    m_shortcutEnabled = false;
}

void KaMainWindow::onSetLanguage(QString lang)
{
    TranslateManager::instance()->onLanguegeChanged(lang);
    HttpHelper::setLang(lang);
}

void KaMainWindow::onMaximumShortcutActivated()
{
    if (!m_shortcutEnabled) {
        return;
    }
    if (m_isWindowMaximized) {
        onRestoreWindow();
    } else {
        onMaximizeWindow();
    }
}

void KaMainWindow::onUpdateNewVersion(QString updatePath, QJsonArray fileInfo)
{
    // Two dialogs would write the same files of the pending folder: the open one is brought forward.
    if (m_updateDialog) {
        // showNormal() also brings back a minimised dialog. The path and file list of this call
        // are not used.
        m_updateDialog->showNormal();
        m_updateDialog->raise();
        m_updateDialog->activateWindow();
        return;
    }
    m_updateDialog = new KaUpdateDialog();
    // The dialog never keeps the application running once the main window has closed.
    m_updateDialog->setAttribute(Qt::WA_QuitOnClose, false);
    connect(m_updateDialog, &KaUpdateDialog::sigInstallNewVersionApp, this,
            &KaMainWindow::onInstallNewVersionApp);
    m_updateDialog->show();
    moveToScreenCenter(m_updateDialog);
    // Started last, once the install signal is connected, so that a request to install cannot be
    // missed.
    m_updateDialog->startUpdate(updatePath, fileInfo);
}

KaUpdateDialog* KaMainWindow::updateDialog() const
{
    return m_updateDialog.data();
}

void KaMainWindow::onInstallNewVersionApp(QString filePath, bool delayInstall)
{
    if (delayInstall) {
        m_delayInstall = true;
        m_installerPath = filePath;
        return;
    }
    // Only a started installer closes the window; on failure it stays open with the message.
    // StartClient asks for the client to be opened again, unlike the destructor's StayClosed.
    if (!PendingInstaller::start(filePath, InstallerPlatform::AfterInstall::StartClient)) {
        (new KaToast(this))
            ->showMessage(tr("The update could not be verified, so nothing was installed."), 3);
        return;
    }
    close();
}

void KaMainWindow::checkH5Version()
{
    // No version is compared here; the window is only passed on to the removal of a leftover
    // installation.
    LegacyInstall::removeLeftover(this);
}
