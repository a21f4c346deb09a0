#include "session/macrolibrary.h"

#include "net/httphelper.h"
#include "session/sessionlogging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

MacroLibrary::MacroLibrary(const QString& folder, QObject* parent)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                      QStringLiteral("/macros")
                                : folder)
{
    loadFolder();
}

QString MacroLibrary::fileName(const QString& name)
{
    return QString::fromLatin1(name.toUtf8().toHex()) + QStringLiteral(".json");
}

QString MacroLibrary::apiUrl(const char* endpoint) const
{
    return HttpHelper::baseUrl() + QStringLiteral("/apiv1/macro/") + QLatin1String(endpoint);
}

void MacroLibrary::loadFolder()
{
    m_macros.clear();
    const QDir dir(m_folder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        if (info.size() > MacroFormat::kMaxBytes) {
            qCWarning(lcSession).noquote() << "macro file too large, skipped:" << info.fileName();
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const MacroFormat::Result read = MacroFormat::parse(file.read(MacroFormat::kMaxBytes + 1));
        if (!read.ok()) {
            qCWarning(lcSession).noquote() << "macro file skipped:" << info.fileName() << read.error;
            continue;
        }
        m_macros.insert(read.macro.name, read.macro);
    }
}

bool MacroLibrary::writeFile(const Macro& macro)
{
    if (!QDir().mkpath(m_folder)) {
        return false;
    }
    QSaveFile file(m_folder + QLatin1Char('/') + fileName(macro.name));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(MacroFormat::toText(macro));
    return file.commit();
}

bool MacroLibrary::save(const Macro& given)
{
    Macro macro = given;
    macro.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (MacroFormat::cleanName(macro.name).isEmpty() || macro.name != MacroFormat::cleanName(macro.name) ||
        macro.steps.isEmpty() || !writeFile(macro)) {
        return false;
    }
    m_macros.insert(macro.name, macro);
    emit changed();
    upload(macro);
    return true;
}

void MacroLibrary::upload(const Macro& macro)
{
    if (HttpHelper::accessToken().isEmpty()) {
        return;
    }
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    const QJsonObject body{{QStringLiteral("name"), macro.name},
                           {QStringLiteral("body"), QString::fromUtf8(MacroFormat::toText(macro))}};
    m_http->post(
        apiUrl("save"), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
        [this](const ResponseData& response) { emit serviceDone(response.code == 200, response.msg); },
        [this](const QString& error) {
            qCWarning(lcSession).noquote() << "macro not stored on the service:" << error;
            emit serviceDone(false, error);
        });
}

bool MacroLibrary::remove(const QString& name)
{
    if (!m_macros.contains(name)) {
        return false;
    }
    QFile::remove(m_folder + QLatin1Char('/') + fileName(name));
    m_macros.remove(name);
    emit changed();
    if (!HttpHelper::accessToken().isEmpty()) {
        if (!m_http) {
            m_http = new HttpHelper(this);
        }
        const QJsonObject body{{QStringLiteral("name"), name}};
        m_http->post(
            apiUrl("delete"), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
            [this](const ResponseData& response) { emit serviceDone(response.code == 200, response.msg); },
            [this](const QString& error) { emit serviceDone(false, error); });
    }
    return true;
}

void MacroLibrary::refresh()
{
    loadFolder();
    emit changed();
    if (HttpHelper::accessToken().isEmpty()) {
        return;
    }
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    m_http->get(
        apiUrl("list"),
        [this](const ResponseData& response) {
            if (response.code == 200) {
                onServiceList(response.data);
            }
            emit serviceDone(response.code == 200, response.msg);
        },
        [this](const QString& error) {
            qCWarning(lcSession).noquote() << "the service's macros could not be read:" << error;
            emit serviceDone(false, error);
        });
}

void MacroLibrary::onServiceList(const QJsonValue& data)
{
    for (const QJsonValue& entry : data.toArray()) {
        const QByteArray text =
            QByteArray::fromBase64(entry.toObject().value(QStringLiteral("body")).toString().toLatin1());
        const MacroFormat::Result read = MacroFormat::parse(text);
        if (!read.ok()) {
            qCWarning(lcSession).noquote() << "a macro of the service was skipped:" << read.error;
            continue;
        }
        const auto local = m_macros.constFind(read.macro.name);
        if (local != m_macros.cend() && local->savedAtMs > read.macro.savedAtMs) {
            upload(*local);
        } else if (writeFile(read.macro)) {
            m_macros.insert(read.macro.name, read.macro);
        }
    }
    emit changed();
}
