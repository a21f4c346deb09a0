/*
 * Parses a bridge call's parameters once, on construction, and answers lookups from the stored
 * object.
 */
#include "web/context.h"

#include <QJsonDocument>
#include <QJsonValue>

Context::Context(const QString& callParams) : m_params(QJsonDocument::fromJson(callParams.toUtf8()).object())
{
}

Context::Context(const QJsonObject& params) : m_params(params) {}

QVariant Context::value(const QString& key) const
{
    const QJsonValue member = m_params.value(key);
    if (member.isUndefined()) {
        return QVariant();
    }
    return member.toVariant();
}

QString Context::callback() const
{
    // A callback of another type, such as the number 7, is not converted and counts as absent.
    const QJsonValue member = m_params.value(QStringLiteral("callback"));
    return member.isString() ? member.toString() : QString();
}

void Context::registerMetaType()
{
    qRegisterMetaType<Context>("Context");
}
