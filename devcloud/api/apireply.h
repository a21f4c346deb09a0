#pragma once

#include "http/httpresponse.h"

#include <QJsonValue>
#include <QString>

// Builds the service envelope {"code", "msg", "data"} as an HTTP 200 reply.
class ApiReply
{
public:
    // code 200, msg "success" in the language, the given data.
    static HttpResponse ok(const QJsonValue& data, const QString& lang);
    // An application error: the code, its localised text (with `argument` for %1) and null data.
    static HttpResponse error(int code, const QString& lang, const QString& argument = QString());
    // The envelope itself.
    static HttpResponse envelope(int code, const QString& msg, const QJsonValue& data);
};
