#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;

// Stands in for the client's "clientApi" bridge object: records every command the page sends and
// answers getAppInfo the way the client does. GUI thread only.
class TestBridge : public QObject
{
    Q_OBJECT

public:
    explicit TestBridge(QObject* parent = nullptr);

    // The page that receives answers (callbacks run there). Not owned.
    void setPage(QWebEnginePage* page);

    // Every command received so far, parsed, oldest first.
    QList<QJsonObject> commands() const;
    // The commands named `name`, oldest first.
    QList<QJsonObject> commands(const QString& name) const;
    int count(const QString& name) const;
    void clear();

public slots:
    // The page's entry point: one JSON text with "jsApiName" and the command's parameters.
    void callJsApi(const QString& callParams);

signals:
    void commandReceived(const QJsonObject& command);

private:
    QPointer<QWebEnginePage> m_page;
    QList<QJsonObject> m_commands;
};
