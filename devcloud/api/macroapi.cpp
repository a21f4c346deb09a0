#include "api/macroapi.h"

#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject MacroApi::macroJson(const MacroStore::Macro& macro)
{
    return QJsonObject{{QStringLiteral("macro_id"), macro.macroId},
                       {QStringLiteral("name"), macro.name},
                       {QStringLiteral("body"), QString::fromLatin1(macro.body.toUtf8().toBase64())}};
}

void MacroApi::list(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    QJsonArray list;
    for (const MacroStore::Macro& macro : m_context.macros->listForUser(userId)) {
        list.append(macroJson(macro));
    }
    reply(ApiReply::ok(list, QString::fromUtf8(request.header("lang"))));
}

void MacroApi::save(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    MacroStore::Macro macro;
    macro.userId = userId;
    macro.name = args.string(QStringLiteral("name"), MaxNameLength).trimmed();
    macro.body = args.string(QStringLiteral("body"), MaxBodyBytes);
    if (args.ok() && macro.name.isEmpty()) {
        args.fail(ApiCode::InvalidValue, QStringLiteral("name"));
    }
    QJsonParseError error{};
    if (args.ok() && (macro.body.toUtf8().size() > MaxBodyBytes ||
                      !QJsonDocument::fromJson(macro.body.toUtf8(), &error).isObject())) {
        args.fail(ApiCode::InvalidValue, QStringLiteral("body"));
    }
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    if (!m_context.macros->save(&macro)) {
        reply(ApiReply::error(ApiCode::InternalError, args.lang()));
        return;
    }
    reply(ApiReply::ok(macroJson(macro), args.lang()));
}

void MacroApi::remove(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString name = args.string(QStringLiteral("name"), MaxNameLength).trimmed();
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    if (!m_context.macros->remove(userId, name)) {
        reply(ApiReply::error(ApiCode::MacroNotFound, args.lang()));
        return;
    }
    reply(ApiReply::ok(QJsonValue::Null, args.lang()));
}
