/*
 * Parses and records each command text the page sends, then emits it as a signal, so a listener
 * already finds it in the record. A getAppInfo command is also answered by running its callback in
 * the page given to setPage(), which therefore has to be set before that page loads.
 */
#include "testbridge.h"

#include <QJsonDocument>
#include <QWebEnginePage>

TestBridge::TestBridge(QObject* parent) : QObject(parent) {}

void TestBridge::setPage(QWebEnginePage* page)
{
    m_page = page;
}

QList<QJsonObject> TestBridge::commands() const
{
    return m_commands;
}

QList<QJsonObject> TestBridge::commands(const QString& name) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& command : m_commands) {
        if (command.value(QStringLiteral("jsApiName")).toString() == name) {
            result.append(command);
        }
    }
    return result;
}

int TestBridge::count(const QString& name) const
{
    return commands(name).size();
}

void TestBridge::clear()
{
    m_commands.clear();
}

void TestBridge::callJsApi(const QString& callParams)
{
    const QJsonDocument document = QJsonDocument::fromJson(callParams.toUtf8());
    // Unreadable text is recorded as an empty object and still counts in the full list.
    const QJsonObject command = document.isObject() ? document.object() : QJsonObject();
    m_commands.append(command);
    if (command.value(QStringLiteral("jsApiName")).toString() == QLatin1String("getAppInfo") && m_page) {
        const QJsonObject info{{QStringLiteral("appVersion"), QStringLiteral("1.2.5")}};
        const QString json = QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented));
        // For the callback "onAppInfo" this runs onAppInfo({"appVersion": "1.2.5"}).
        m_page->runJavaScript(
            QStringLiteral("%1(%2)").arg(command.value(QStringLiteral("callback")).toString(), json));
    }
    emit commandReceived(command);
}
