/*
 * Both ok() and error() look up their text in ApiMessages and pass it to envelope(), which builds
 * the JSON body.
 */
#include "api/apireply.h"

#include "api/apimessages.h"

#include <QJsonObject>

HttpResponse ApiReply::ok(const QJsonValue& data, const QString& lang)
{
    return envelope(ApiCode::Ok, ApiMessages::text(ApiCode::Ok, lang), data);
}

HttpResponse ApiReply::error(int code, const QString& lang, const QString& argument)
{
    // An explicit null keeps the "data" member present in error replies too.
    return envelope(code, ApiMessages::text(code, lang, argument), QJsonValue::Null);
}

HttpResponse ApiReply::envelope(int code, const QString& msg, const QJsonValue& data)
{
    QJsonObject object;
    object.insert(QStringLiteral("code"), code);
    object.insert(QStringLiteral("msg"), msg);
    object.insert(QStringLiteral("data"), data);
    return HttpResponse::json(QJsonDocument(object));
}
