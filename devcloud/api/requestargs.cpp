#include "api/requestargs.h"

#include "api/apimessages.h"
#include "api/apireply.h"
#include "http/jsonshape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace {

// The deepest request body (a group with its members) nests three levels.
constexpr int kMaxBodyNesting = 8;

// Whether `text` holds a UTF-16 surrogate without its partner (JSON's "\ud800" escapes make them);
// such text has no UTF-8 form and would be stored damaged.
bool hasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a valid pair, so both units are skipped; any
        // other surrogate stands alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

// Walks nested arrays and objects recursively, checking object keys as well as values. Numbers,
// booleans and null hold no text and pass.
bool holdsLoneSurrogate(const QJsonValue& value)
{
    if (value.isString()) {
        return hasLoneSurrogate(value.toString());
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(),
                           [](const QJsonValue& item) { return holdsLoneSurrogate(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (hasLoneSurrogate(it.key()) || holdsLoneSurrogate(it.value())) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

RequestArgs::RequestArgs(const HttpRequest& request) : m_lang(QString::fromUtf8(request.header("lang")))
{
    if (request.body.trimmed().isEmpty()) {
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = JsonShape::readable(request.body, kMaxBodyNesting)
                                       ? QJsonDocument::fromJson(request.body, &error)
                                       : QJsonDocument();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fail(ApiCode::InvalidBody, QString());
        return;
    }
    m_object = document.object();
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
        if (hasLoneSurrogate(it.key()) || holdsLoneSurrogate(it.value())) {
            fail(ApiCode::InvalidText, QString::fromUtf8(it.key().toUtf8()));
            return;
        }
    }
}

HttpResponse RequestArgs::errorReply() const
{
    return ApiReply::error(m_errorCode, m_lang, m_errorArgument);
}

void RequestArgs::fail(int code, const QString& argument)
{
    // Later problems are often consequences of the first, so they must not overwrite it.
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
    // A member that is present but null arrives here and counts as a wrong type, not as missing.
    if (!value.isString()) {
        fail(ApiCode::WrongType, name);
        return QString();
    }
    const QString text = value.toString();
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, uses
    // two of maxLength.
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
    // ok() covers the whole request, so an earlier failure also gives nullopt here, even when this
    // member is valid.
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
    // The range is tested on the double, before the conversion, because converting a value outside
    // int's range is undefined. 2.0 passes, 2.5 does not.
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
    // Stays 0 when the read fails, even if 0 lies outside [min, max].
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
    // The limit applies before duplicates are dropped, so 501 copies of one string exceed a limit
    // of 500.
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
        // Keeps the first occurrence: "a", "b", "a" becomes "a", "b".
        if (!list.contains(item.toString())) {
            list.append(item.toString());
        }
    }
    return list;
}
