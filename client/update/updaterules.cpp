/*
 * Decides, without keeping state, which installer name, address and version the updater accepts.
 * Versions are handled as number lists: parseVersion() yields an empty list for malformed text,
 * and versionRefusal() tests for that before it relies on compareVersions(), which would read an
 * empty list as version 0.
 */
#include "update/updaterules.h"

#include "kavioconfig.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QUrl>

QString UpdateRules::selectInstaller(const QJsonArray& fileInfo, const QString& suffix)
{
    QString selected;
    for (const QJsonValue& entry : fileInfo) {
        const QString name = entry.toObject().value(QStringLiteral("file_name")).toString();
        if (name.startsWith(QLatin1String("Kavio_Setup")) && name.endsWith(suffix)) {
            // No early exit: a later match replaces an earlier one.
            selected = name;
        }
    }
    return selected;
}

bool UpdateRules::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

bool UpdateRules::isAllowedUpdatePath(const QString& path)
{
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    if (url.scheme() != QLatin1String("http")) {
        return false;
    }
    if (url.host() == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

int UpdateRules::progressPercent(qint64 received, qint64 total)
{
    if (total <= 0) {
        return 0;
    }
    const qint64 percent = received * 100 / total;
    // Truncation comes first: 59 of 1000 is 5 and shows as 0, while 60 of 1000 shows as 6.
    return percent > 5 ? int(qMin<qint64>(percent, 100)) : 0;
}

QString UpdateRules::clientVersion()
{
    return QStringLiteral(KAVIO_VERSION);
}

QVector<int> UpdateRules::parseVersion(const QString& text)
{
    constexpr int kMaxParts = 4;
    constexpr int kMaxDigits = 9;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > kMaxParts) {
        return {};
    }
    QVector<int> numbers;
    for (const QString& part : parts) {
        // Splitting an empty text gives one empty part, which is refused here. Nine digits, at
        // most 999999999, fit an int, so toInt() cannot overflow.
        if (part.isEmpty() || part.size() > kMaxDigits ||
            (part.size() > 1 && part.front() == QLatin1Char('0'))) {
            return {};
        }
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return {};
            }
        }
        numbers.append(part.toInt());
    }
    return numbers;
}

int UpdateRules::compareVersions(const QVector<int>& a, const QVector<int>& b)
{
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int left = a.value(i, 0);
        const int right = b.value(i, 0);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

QString UpdateRules::versionRefusal(const QString& version, const QString& current,
                                    const QString& newestInstalled)
{
    const QVector<int> offered = parseVersion(version);
    const QVector<int> own = parseVersion(current);
    if (offered.isEmpty()) {
        return QStringLiteral("the release's version \"%1\" is not a dotted number").arg(version.left(40));
    }
    if (own.isEmpty()) {
        return QStringLiteral("this client's version \"%1\" is not a dotted number").arg(current);
    }
    if (compareVersions(offered, own) <= 0) {
        return QStringLiteral("version %1 is not newer than this client's %2").arg(version, current);
    }
    const QVector<int> newest = parseVersion(newestInstalled);
    // Unlike the test against the client's own version, equality passes, so an install that was
    // started but not completed can be offered again. With client 1.2.0 and record 1.3.0, release
    // 1.3.0 is accepted and 1.2.5 refused.
    if (!newest.isEmpty() && compareVersions(offered, newest) < 0) {
        return QStringLiteral("version %1 is older than %2, installed before").arg(version, newestInstalled);
    }
    return QString();
}
