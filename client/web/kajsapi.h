#pragma once

#include "web/context.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;
class QWebEngineView;

// The script bridge: the object a page reaches as "clientApi" over the web channel.
//
// The page calls callJsApi with one JSON text {"jsApiName": name, "callback": fn, ...parameters}; the
// call becomes an invocation of the slot `void name(Context)` on the most derived class. Commands that
// answer run "fn(<indented JSON>)" in the page. Derived bridges add commands as public slots of the
// same form and begin each with `if (!isCallerTrusted()) return;`.
//
// Every public slot and signal is visible to the page. Calls are honoured only while the view shows
// one of the application's own pages (WebUrlPolicy::isAppUrl).
//
// Lives on the GUI thread; the view is its parent and therefore outlives it. Processes started by
// execProcess are children of the bridge.
class KaJsApi : public QObject
{
    Q_OBJECT

public:
    explicit KaJsApi(QWebEngineView* view);
    ~KaJsApi() override;

    QWebEngineView* webView() const;

    // Runs "<callback>(<json>)" in the view's page without waiting for a result; with an empty
    // `json` the function is called without arguments. Does nothing once the view is gone. Logs the
    // callback's name and the answer's size, never the answer.
    void publishResult(const QString& callback, const QString& json);

signals:
    void sigSetWindowSize(int width, int height);
    void sigMoveWindow(int x, int y);
    void sigCloseWindow();
    void sigMinimizeWindow();
    void sigMaximizeWindow();
    void sigRestoreWindow();
    void sigSetLanguage(QString lang);

public slots:
    // The page's entry point. Unknown names and slots of another signature call nothing and answer
    // nothing. Every call but moveWindow is logged; setLoginParams without its parameters.
    void callJsApi(QString callParams);

    // Answers {"appVersion": "1.2.5"}.
    void getAppInfo(Context context);
    void setWindowSize(Context context);
    // Not logged: the page sends it for every mouse move while dragging the window.
    void moveWindow(Context context);
    void closeWindow(Context context);
    void maximizeWindow(Context context);
    void restoreWindow(Context context);
    void minimizeWindow(Context context);
    void setLanguage(Context context);
    // Opens "url" in the default browser when it is an http or https URL with a host; anything else
    // is refused and logged.
    void openUrl(Context context);
    // Accepted; does nothing.
    void openInnerBrowser(Context context);
    // Starts "command" with "params" split on single spaces (empty parts dropped). Answers
    // {"code": exit code, "msg": standard output} when the process finishes and {"code": 1,
    // "msg": error name} on an error: a crashed or killed process answers twice (error first), one
    // that fails to start answers once.
    void execProcess(Context context);
    // Kills every process started by execProcess that is still running.
    void stopExecProcess(Context context);
    // Writes "webLog ---> " and "log" as an info line.
    void writeLog(Context context);

protected:
    // True while the view shows one of the application's own pages; otherwise logs the refusal.
    bool isCallerTrusted() const;
    // Indented JSON text of `object`, the form every answer takes.
    static QString toResultJson(const QJsonObject& object);

private:
    void watchProcess(QProcess* process, const QString& callback);

    QPointer<QWebEngineView> m_view;
    QList<QProcess*> m_processes;
};
