#include "web/kajsapi.h"

#include "kavioconfig.h"

#include "web/weblogging.h"
#include "web/weburlpolicy.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The version the web application is told about.
const QString kAppVersion = QStringLiteral(KAVIO_VERSION);

QString processErrorName(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return QStringLiteral("FailedToStart");
    case QProcess::Crashed:
        return QStringLiteral("Crashed");
    case QProcess::Timedout:
        return QStringLiteral("Timedout");
    case QProcess::ReadError:
        return QStringLiteral("ReadError");
    case QProcess::WriteError:
        return QStringLiteral("WriteError");
    // Leaves the switch and shares the return below with any value outside the enumeration.
    case QProcess::UnknownError:
        break;
    }
    return QStringLiteral("UnknownError");
}

// The callback as a log shows it: a dotted script name, or a stand-in for anything else the page
// passed, which may be any text.
QString loggableName(const QString& callback)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$.]{0,63}$"));
    if (callback.isEmpty()) {
        return QStringLiteral("(no callback)");
    }
    return name.match(callback).hasMatch() ? callback : QStringLiteral("(not a name)");
}

} // namespace

KaJsApi::KaJsApi(QWebEngineView* view) : QObject(view), m_view(view)
{
    Context::registerMetaType();
}

KaJsApi::~KaJsApi()
{
    // The processes die with this object; their signals must not reach a half-destroyed bridge.
    for (QProcess* process : qAsConst(m_processes)) {
        // Removes both handlers of watchProcess at once, since each was connected with this object
        // as its receiver.
        process->disconnect(this);
    }
}

QWebEngineView* KaJsApi::webView() const
{
    return m_view;
}

void KaJsApi::publishResult(const QString& callback, const QString& json)
{
    if (!m_view) {
        return;
    }
    const QString script = QStringLiteral("%1(%2)").arg(callback, json);
    // Answers carry the user's data (device lists, process output, tokens): only the callback's
    // name and the answer's size are logged.
    qCDebug(lcWeb).noquote()
        << QStringLiteral("publishResult: %1, %2 characters").arg(loggableName(callback)).arg(json.size());
    m_view->page()->runJavaScript(script);
}

bool KaJsApi::isCallerTrusted() const
{
    // Without a view or page the check runs on an empty URL. The URL is read at the moment of the
    // call, so a page that has navigated away is judged by its new address.
    const QUrl url = m_view && m_view->page() ? m_view->page()->url() : QUrl();
    if (WebUrlPolicy::isAppUrl(url)) {
        return true;
    }
    qCWarning(lcWeb).noquote() << "bridge call refused from" << WebUrlPolicy::redacted(url);
    return false;
}

QString KaJsApi::toResultJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void KaJsApi::callJsApi(QString callParams)
{
    if (!isCallerTrusted()) {
        return;
    }
    const Context context(callParams);
    const QString name = context.value(QStringLiteral("jsApiName")).toString();
    // The slot is found by name at run time and must take exactly one Context, so a slot added in
    // a derived class needs no entry here. On the bridge's own thread AutoConnection runs it to
    // its end before the logging below.
    QMetaObject::invokeMethod(this, name.toUtf8().constData(), Qt::AutoConnection,
                              Q_ARG(const Context&, context));
    if (name == QLatin1String("moveWindow")) {
        return;
    }
    // These parameters carry the access token, so only the name goes to the log.
    if (name == QLatin1String("setLoginParams")) {
        qCDebug(lcWeb).noquote() << QStringLiteral("%1 called").arg(name);
        return;
    }
    qCDebug(lcWeb).noquote() << QStringLiteral("%1 called, params ---> %2").arg(name, callParams);
}

void KaJsApi::getAppInfo(Context context)
{
    // callJsApi has already checked, but a public slot can also be called directly over the web
    // channel, without passing through it.
    if (!isCallerTrusted()) {
        return;
    }
    publishResult(context.callback(), toResultJson({{QStringLiteral("appVersion"), kAppVersion}}));
}

void KaJsApi::setWindowSize(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    // A value that does not convert to a number is sent as 0.
    emit sigSetWindowSize(context.value(QStringLiteral("width")).toInt(),
                          context.value(QStringLiteral("height")).toInt());
}

void KaJsApi::moveWindow(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    emit sigMoveWindow(context.value(QStringLiteral("x")).toInt(),
                       context.value(QStringLiteral("y")).toInt());
}

void KaJsApi::closeWindow(Context context)
{
    Q_UNUSED(context)
    if (isCallerTrusted()) {
        emit sigCloseWindow();
    }
}

void KaJsApi::maximizeWindow(Context context)
{
    Q_UNUSED(context)
    if (isCallerTrusted()) {
        emit sigMaximizeWindow();
    }
}

void KaJsApi::restoreWindow(Context context)
{
    Q_UNUSED(context)
    if (isCallerTrusted()) {
        emit sigRestoreWindow();
    }
}

void KaJsApi::minimizeWindow(Context context)
{
    Q_UNUSED(context)
    if (isCallerTrusted()) {
        emit sigMinimizeWindow();
    }
}

void KaJsApi::setLanguage(Context context)
{
    if (isCallerTrusted()) {
        emit sigSetLanguage(context.value(QStringLiteral("lang")).toString());
    }
}

void KaJsApi::openUrl(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const QUrl url(context.value(QStringLiteral("url")).toString());
    if (!WebUrlPolicy::isExternalWebUrl(url)) {
        // Logs the scheme alone, so the refused address and anything in its query stay out of the
        // log.
        qCWarning(lcWeb).noquote() << "openUrl refused: not an http or https URL with a host, scheme"
                                   << (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme());
        return;
    }
    QDesktopServices::openUrl(url);
}

void KaJsApi::openInnerBrowser(Context context)
{
    Q_UNUSED(context)
}

void KaJsApi::execProcess(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const QString program = context.value(QStringLiteral("command")).toString();
    // Quotes have no special meaning: the text "a b" with its quotes becomes two arguments, each
    // keeping one quote character.
    const QStringList arguments =
        context.value(QStringLiteral("params")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto* process = new QProcess(this);
    m_processes.append(process);
    // The handlers must be connected before start(), because a failed start can be reported from
    // inside that call.
    watchProcess(process, context.callback());
    process->start(program, arguments, QIODevice::ReadWrite);
}

// Both handlers capture the callback name by value, as they run long after the command has
// returned. For a killed process errorOccurred comes first, answers code 1 with "Crashed" and
// takes the process off the list; finished then answers with the exit code, and its removeOne
// finds nothing to remove.
void KaJsApi::watchProcess(QProcess* process, const QString& callback)
{
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process, callback](int exitCode, QProcess::ExitStatus) {
                const QJsonObject result{
                    {QStringLiteral("code"), exitCode},
                    {QStringLiteral("msg"), QString::fromLocal8Bit(process->readAllStandardOutput())}};
                publishResult(callback, toResultJson(result));
                m_processes.removeOne(process);
                // The process is still emitting the signal, so it may only be deleted once control
                // is back in the event loop.
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, callback](QProcess::ProcessError error) {
        const QJsonObject result{{QStringLiteral("code"), 1},
                                 {QStringLiteral("msg"), processErrorName(error)}};
        publishResult(callback, toResultJson(result));
        m_processes.removeOne(process);
        // A process that never started never finishes either; every other one is disposed of
        // when it finishes.
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
        }
    });
}

void KaJsApi::stopExecProcess(Context context)
{
    Q_UNUSED(context)
    if (!isCallerTrusted()) {
        return;
    }
    // Walks a copy, so a handler that removes an entry from m_processes cannot disturb the loop.
    // kill() does not wait for the end; the entries leave the list through the handlers of
    // watchProcess.
    const QList<QProcess*> processes = m_processes;
    for (QProcess* process : processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
        }
    }
}

void KaJsApi::writeLog(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    // For a call that came through callJsApi the same text appears again in its debug line, which
    // prints the parameters.
    qCInfo(lcWeb).noquote() << "webLog ---> " + context.value(QStringLiteral("log")).toString();
}
