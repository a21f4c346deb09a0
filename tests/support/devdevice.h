#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>

// The developer endpoints of a kavio-devcloud on `root` ("http://127.0.0.1:<port>") for one pad
// code: the simulated device's received events, its stream statistics, its screen and rotation.
// Each call waits for its reply. GUI thread only.
class DevDevice
{
public:
    DevDevice(const QString& root, const QString& padCode) : m_root(root), m_padCode(padCode) {}

    // The pad codes of the simulated devices of the kavio-devcloud on root, by service id, from its
    // developer device list; empty when the list could not be read.
    static QMap<QString, QString> padCodes(const QString& root);

    QJsonArray events();
    void clearEvents();
    QJsonObject stats();
    // The text the device's notes app holds.
    QString notesText();
    QImage screen();
    // The files stored in the device's downloads: [{"name", "size", "sha256"}], by name.
    QJsonArray downloads();
    bool rotate();
    // The device asks for the PC's camera (on) or gives it back.
    bool camera(bool on);

private:
    QByteArray request(const QByteArray& method, const QString& path, const QByteArray& body = "{}");

    QNetworkAccessManager m_manager;
    QString m_root;
    QString m_padCode;
};
