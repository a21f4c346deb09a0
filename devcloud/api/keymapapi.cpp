#include "api/keymapapi.h"

#include "api/apilog.h"
#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"
#include "http/jsonshape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject KeymapApi::schemeJson(const SchemeStore::Scheme& scheme)
{
    QJsonObject object;
    object.insert(QStringLiteral("map_id"), scheme.mapId);
    object.insert(QStringLiteral("map_name"), scheme.mapName);
    // The config text travels as Base64 of its UTF-8 bytes, so "[]" is sent as "W10=". Base64 is
    // plain ASCII, which makes fromLatin1 lossless.
    object.insert(QStringLiteral("config"), QString::fromLatin1(scheme.config.toUtf8().toBase64()));
    object.insert(QStringLiteral("key_transparency"), scheme.keyTransparency);
    object.insert(QStringLiteral("key_size"), scheme.keySize);
    object.insert(QStringLiteral("screen_orientation"), scheme.screenOrientation);
    object.insert(QStringLiteral("show_key"), scheme.showKey);
    object.insert(QStringLiteral("show_key_desc"), scheme.showKeyDesc);
    return object;
}

// The suffix follows the language of the request and is added each time, so a copy of a copy ends
// in " (copy) (copy)".
QString KeymapApi::copyName(const QString& name, const QString& lang)
{
    return name + (ApiMessages::isChinese(lang) ? QStringLiteral("（副本）") : QStringLiteral(" (copy)"));
}

bool KeymapApi::mergeMembers(RequestArgs& args, SchemeStore::Scheme* scheme)
{
    const std::optional<QString> name = args.optionalString(QStringLiteral("map_name"), MaxNameLength);
    if (name && name->trimmed().isEmpty()) {
        args.fail(ApiCode::InvalidValue, QStringLiteral("map_name"));
    }
    std::optional<QString> config;
    if (args.has(QStringLiteral("config"))) {
        config = args.string(QStringLiteral("config"), MaxConfigBytes, false);
        QJsonParseError error{};
        const QByteArray configText = args.ok() ? config->toUtf8() : QByteArray();
        const QJsonDocument document = args.ok() && JsonShape::readable(configText, MaxConfigNesting)
                                           ? QJsonDocument::fromJson(configText, &error)
                                           : QJsonDocument();
        if (args.ok() && (!document.isArray() || document.array().size() > MaxConfigKeys)) {
            args.fail(ApiCode::InvalidValue, QStringLiteral("config"));
        }
    }
    const std::optional<int> transparency = args.optionalInteger(QStringLiteral("key_transparency"), 0, 100);
    const std::optional<int> size = args.optionalInteger(QStringLiteral("key_size"), 20, 40);
    const std::optional<int> orientation = args.optionalInteger(QStringLiteral("screen_orientation"), 0, 1);
    const std::optional<int> showKey = args.optionalInteger(QStringLiteral("show_key"), 0, 1);
    const std::optional<int> showKeyDesc = args.optionalInteger(QStringLiteral("show_key_desc"), 0, 1);
    if (!args.ok()) {
        return false;
    }
    if (name) {
        scheme->mapName = name->trimmed();
    }
    if (config) {
        scheme->config = *config;
    }
    scheme->keyTransparency = transparency.value_or(scheme->keyTransparency);
    scheme->keySize = size.value_or(scheme->keySize);
    scheme->screenOrientation = orientation.value_or(scheme->screenOrientation);
    scheme->showKey = showKey.value_or(scheme->showKey);
    scheme->showKeyDesc = showKeyDesc.value_or(scheme->showKeyDesc);
    return true;
}

void KeymapApi::mapConfigList(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    QJsonArray list;
    for (const SchemeStore::Scheme& scheme : m_context.schemes->listForUser(userId)) {
        list.append(schemeJson(scheme));
    }
    reply(ApiReply::ok(list, QString::fromUtf8(request.header("lang"))));
}

void KeymapApi::createMapConfig(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    SchemeStore::Scheme scheme;
    scheme.userId = userId;
    // The number comes from the current count: a user with two schemes gets "Scheme 3". After a
    // deletion a number can come up again, so the name does not identify a scheme.
    const int number = m_context.schemes->countForUser(userId) + 1;
    scheme.mapName = ApiMessages::isChinese(args.lang()) ? QStringLiteral("方案%1").arg(number)
                                                         : QStringLiteral("Scheme %1").arg(number);
    if (!m_context.schemes->insert(&scheme)) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    reply(ApiReply::ok(schemeJson(scheme), args.lang()));
}

void KeymapApi::actionMapConfig(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString mapId = args.string(QStringLiteral("map_id"), 64, true);
    const QString action = args.string(QStringLiteral("action_type"), 64);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    // An unknown action is refused before the lookup, so it is reported even when the map id is
    // wrong too.
    if (action != QLatin1String("update") && action != QLatin1String("copy") &&
        action != QLatin1String("delete")) {
        reply(ApiReply::error(ApiCode::UnknownAction, args.lang(), action));
        return;
    }
    std::optional<SchemeStore::Scheme> scheme = m_context.schemes->find(userId, mapId);
    if (!scheme) {
        reply(ApiReply::error(ApiCode::SchemeNotFound, args.lang()));
        return;
    }
    if (action == QLatin1String("delete")) {
        if (!m_context.schemes->remove(userId, mapId)) {
            reply(ApiReply::error(ApiCode::InternalError, args.lang()));
            return;
        }
        reply(ApiReply::ok(QJsonValue::Null, args.lang()));
        return;
    }
    if (action == QLatin1String("copy")) {
        // Works on a copy of the stored scheme, so that the original keeps its name and values.
        SchemeStore::Scheme copy = *scheme;
        copy.mapName = copyName(scheme->mapName, args.lang());
        if (!m_context.schemes->insert(&copy)) {
            reply(ApiReply::error(ApiCode::InternalError, args.lang()));
            return;
        }
        reply(ApiReply::ok(schemeJson(copy), args.lang()));
        return;
    }
    // The optional members are read only for an update; "copy" and "delete" ignore them. The merge
    // changes the local scheme, and the store sees it only through the update call below.
    if (!mergeMembers(args, &*scheme)) {
        reply(args.errorReply());
        return;
    }
    if (!m_context.schemes->update(*scheme)) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    reply(ApiReply::ok(schemeJson(*scheme), args.lang()));
}

void KeymapApi::shareMapConfig(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    // Trimmed because a code that was pasted in may carry spaces.
    const QString code = args.string(QStringLiteral("map_id"), 64, true).trimmed();
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    // Looks the scheme up without the caller's id, since it normally belongs to someone else. A
    // code that is empty after trimming skips the store and gets the same reply as an unknown one.
    std::optional<SchemeStore::Scheme> shared =
        code.isEmpty() ? std::nullopt : m_context.schemes->findAnyUser(code);
    if (!shared) {
        reply(ApiReply::error(ApiCode::InvalidShareCode, args.lang()));
        return;
    }
    SchemeStore::Scheme copy = *shared;
    // Makes the caller the owner of the copy; without this line it would be stored in the list of
    // the user who shared it. The name is taken over without a suffix.
    copy.userId = userId;
    if (!m_context.schemes->insert(&copy)) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    qCInfo(lcApi).noquote() << "scheme shared into the list of user" << userId;
    reply(ApiReply::ok(schemeJson(copy), args.lang()));
}

void KeymapApi::guide(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    QJsonObject data;
    // The link starts with the origin taken from the request, so no host or port has to be
    // configured here.
    data.insert(QStringLiteral("guide_url"), request.localOrigin() + QStringLiteral("/guide/keymap.html"));
    reply(ApiReply::ok(data, QString::fromUtf8(request.header("lang"))));
}
