#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The parameters of one bridge call: the JSON object that the page passed to callJsApi.
// A plain value type; copies share nothing that changes. Registered as the meta-type "Context" so
// that it passes through invoked and queued slot calls.
class Context
{
public:
    Context() = default;
    // Parses `callParams` as UTF-8 JSON. Anything but a JSON object (invalid text, an array, a scalar)
    // gives an empty parameter object.
    explicit Context(const QString& callParams);
    explicit Context(const QJsonObject& params);

    // The member `key` as a variant; an absent member gives an invalid variant, which converts to an
    // empty string, 0 or false.
    QVariant value(const QString& key) const;
    // The member "callback" when it is a JSON string, else an empty string.
    QString callback() const;
    const QJsonObject& params() const { return m_params; }

    // Registers the meta-type under the name "Context"; safe to call more than once.
    static void registerMetaType();

private:
    QJsonObject m_params;
};

Q_DECLARE_METATYPE(Context)
