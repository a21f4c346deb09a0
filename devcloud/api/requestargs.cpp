#include "api/requestargs.h"

#include "api/apimessages.h"
#include "api/apireply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

RequestArgs::RequestArgs(const HttpRequest& request) : m_lang(QString::fromUtf8(request.header("lang")))
{
    if (request.body.trimmed().isEmpty()) {
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fail(ApiCode::InvalidBody, QString());
        return;
    }
    m_object = document.object();
}

HttpResponse RequestArgs::errorReply() const
{
    return ApiReply::error(m_errorCode, m_lang, m_errorArgument);
}

void RequestArgs::fail(int code, const QString& argument)
{
    if (m_errorCode == 0) {
        m_errorCode = code;
        m_errorArgument = argument;
    }
}

QString RequestArgs::string(const QString& name, int maxLength, bool allowEmpty)
{
    if (!m_object.contains(name)) {
        fail(ApiCode::MissingMember, name);
        return QString();
    }
    const QJsonValue value = m_object.value(name);
    if (!value.isString()) {
        fail(ApiCode::WrongType, name);
        return QString();
    }
    const QString text = value.toString();
    if ((!allowEmpty && text.isEmpty()) || text.size() > maxLength) {
        fail(ApiCode::InvalidValue, name);
        return QString();
    }
    return text;
}

std::optional<QString> RequestArgs::optionalString(const QString& name, int maxLength)
{
    if (!m_object.contains(name)) {
        return std::nullopt;
    }
    const QString text = string(name, maxLength);
    return ok() ? std::optional<QString>(text) : std::nullopt;
}

bool RequestArgs::readInteger(const QString& name, int min, int max, int* out)
{
    const QJsonValue value = m_object.value(name);
    if (!value.isDouble()) {
        fail(ApiCode::WrongType, name);
        return false;
    }
    const double number = value.toDouble();
    if (std::floor(number) != number || number < min || number > max) {
        fail(ApiCode::InvalidValue, name);
        return false;
    }
    *out = int(number);
    return true;
}

int RequestArgs::integer(const QString& name, int min, int max)
{
    if (!m_object.contains(name)) {
        fail(ApiCode::MissingMember, name);
        return 0;
    }
    int value = 0;
    readInteger(name, min, max, &value);
    return value;
}

std::optional<int> RequestArgs::optionalInteger(const QString& name, int min, int max)
{
    if (!m_object.contains(name)) {
        return std::nullopt;
    }
    int value = 0;
    if (!readInteger(name, min, max, &value)) {
        return std::nullopt;
    }
    return value;
}

QStringList RequestArgs::stringList(const QString& name, int maxCount)
{
    if (!m_object.contains(name)) {
        fail(ApiCode::MissingMember, name);
        return {};
    }
    const QJsonValue value = m_object.value(name);
    if (!value.isArray()) {
        fail(ApiCode::WrongType, name);
        return {};
    }
    const QJsonArray array = value.toArray();
    if (array.size() > maxCount) {
        fail(ApiCode::InvalidValue, name);
        return {};
    }
    QStringList list;
    for (const QJsonValue& item : array) {
        if (!item.isString()) {
            fail(ApiCode::WrongType, name);
            return {};
        }
        if (item.toString().isEmpty() || item.toString().size() > 64) {
            fail(ApiCode::InvalidValue, name);
            return {};
        }
        if (!list.contains(item.toString())) {
            list.append(item.toString());
        }
    }
    return list;
}
