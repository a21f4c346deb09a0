#pragma once

#include <QJsonValue>
#include <QString>

// The service's JSON reply envelope {"code": ..., "msg": ..., "data": ...}, copied by value into the
// success callbacks of HttpHelper. Missing or mistyped members keep their defaults; callers treat
// code 200 as success.
struct ResponseData
{
    int code = 0;
    QString msg;
    QJsonValue data; // null unless the reply has a "data" member
};
