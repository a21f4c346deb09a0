#pragma once

#include "http/httprequest.h"
#include "http/httpresponse.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// Typed access to the JSON object body of a request. The first problem met (a body that is not an
// object, a missing member, a wrong type, a value out of range) is remembered; handlers read what
// they need and then answer errorReply() when ok() is false. An empty body reads as {}. Text holding
// a lone UTF-16 surrogate, anywhere in the body, is refused before any member is read.
class RequestArgs
{
public:
    explicit RequestArgs(const HttpRequest& request);

    bool ok() const { return m_errorCode == 0; }
    // The envelope for the first problem, in the request's language.
    HttpResponse errorReply() const;
    QString lang() const { return m_lang; }
    const QJsonObject& object() const { return m_object; }

    bool has(const QString& name) const { return m_object.contains(name); }

    // A required string; an empty string fails when `allowEmpty` is false. Lengths count characters.
    QString string(const QString& name, int maxLength = 4096, bool allowEmpty = false);
    // An optional string: nullopt when absent; wrong types and lengths outside 1..maxLength fail.
    std::optional<QString> optionalString(const QString& name, int maxLength = 4096);
    // A required integer (a JSON number without fraction) in [min, max].
    int integer(const QString& name, int min, int max);
    std::optional<int> optionalInteger(const QString& name, int min, int max);
    // A required array of strings, each non-empty; duplicates are dropped, order kept.
    QStringList stringList(const QString& name, int maxCount = 500);

    // Records a value problem found by the caller (code and argument as in ApiMessages).
    void fail(int code, const QString& argument);

private:
    bool readInteger(const QString& name, int min, int max, int* out);

    QJsonObject m_object;
    QString m_lang;
    int m_errorCode = 0;
    QString m_errorArgument;
};
