#pragma once

#include "widgets/kawindowbase.h"

#include <QJsonArray>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>

class KaMainWindowJsApi;
class KaUpdateDialog;
class KaWebContainer;

// The main window: a frameless KaWindowBase whose whole content area is a KaWebContainer showing the
// local web application (account and device list). The page drives the window through its bridge
// object ("clientApi", a KaMainWindowJsApi): the locked 300 x 488 login layout at start and after
// logout, the resizable logged-in layout after setWindowSize, moves, minimise, maximise (the available
// area plus a 3 px overhang on each side, without margin), restore, close, language and updates.
//
// The constructor also does the process's start-up work: the log folder, the streaming runtime, the
// default language "en", the log file and the removal of a leftover per-user installation. The
// destructor closes an open update dialog, shuts the streaming runtime down and then starts an
// installer chosen for "install at exit" when it still passes its check; that one installs without
// starting the client again.
//
// Owns the web container (a child); the bridge object is a child of the container's web view.
// GUI thread only; every connection is a direct one.
class KaMainWindow : public KaWindowBase
{
    Q_OBJECT
public:
    explicit KaMainWindow(QWidget* parent = nullptr);
    ~KaMainWindow() override;

    // The page loaded at start and on logout: index.html of the web folder beside the executable.
    static QUrl mainPageUrl();

    // Null once onCloseWindow() has disposed of the page.
    KaWebContainer* webContainer() const;
    bool isWindowMaximized() const { return m_isWindowMaximized; }
    bool isShortcutEnabled() const { return m_shortcutEnabled; }
    bool isDelayedInstall() const { return m_delayInstall; }
    QString installerPath() const { return m_installerPath; }
    QRect normalGeometry() const { return m_normalGeometry; }
    // The open update dialog, or null.
    KaUpdateDialog* updateDialog() const;

    // Margin 0 while maximised, else 10, then the base behaviour. Invoked as the base class's slot;
    // not redeclared as one, so the slots below are exactly this window's own.
    void updateWindowSize() override;

public slots:
    // The logged-in layout: resizable, minimum 1000 x 720, content width x height, centred; F11 on.
    void onSetWindowSize(int width, int height);
    // Moves by the offset (x, y) from the current position.
    void onMoveWindow(int x, int y);
    void onCloseWindow();
    void onMinimizeWindow();
    // Covers the available area of the screen under the window plus 3 px on each side. A second call
    // while maximised does nothing, so the saved geometry is the one from before the first. The
    // page learns every change (and the state after each load) through window.windowMaximized.
    void onMaximizeWindow();
    // Back to the geometry saved by onMaximizeWindow; nothing when not maximised.
    void onRestoreWindow();
    // Reloads the main page and returns to the locked 300 x 488 layout, centred; F11 off. The
    // maximised flag is left as it is.
    void onLogout();
    // UI language and the "lang" header of later service requests.
    void onSetLanguage(QString lang);
    // F11: toggles maximise/restore while enabled (after setWindowSize, until logout).
    void onMaximumShortcutActivated();
    // The page announced a release: opens the update dialog and starts its run, or brings the
    // dialog that is still open forward.
    void onUpdateNewVersion(QString updatePath, QJsonArray fileInfo);
    // Starts the installer at `filePath` now and closes the window, or remembers it for destruction.
    // Either way the installer is checked against the signed release description just before it
    // starts; one that fails is deleted and not run (a toast says so when installing now).
    void onInstallNewVersionApp(QString filePath, bool delayInstall);
    // Starts the quiet uninstaller of a leftover per-user installation, if the registry names one.
    void checkH5Version();

private:
    void buildPage();
    // Stores the signed-in window's placement (its normal one while maximised); nothing while the
    // sign-in page is shown.
    void rememberPlacement();

    QPointer<KaMainWindowJsApi> m_jsApi;
    bool m_isWindowMaximized = false;
    bool m_shortcutEnabled = false;
    bool m_delayInstall = false;
    QRect m_normalGeometry;
    // Guarded: onCloseWindow() deletes the container while the window object lives on.
    QPointer<KaWebContainer> m_webContainer;
    QString m_installerPath;
    // Parentless and deleted on close.
    QPointer<KaUpdateDialog> m_updateDialog;
};
