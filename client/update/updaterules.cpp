/*
 * Judges installer names, update paths and progress values from the arguments alone, without
 * touching files or the network.
 */
#include "update/updaterules.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QUrl>

QString UpdateRules::selectInstaller(const QJsonArray& fileInfo, const QString& suffix)
{
    QString selected;
    for (const QJsonValue& entry : fileInfo) {
        const QString name = entry.toObject().value(QStringLiteral("file_name")).toString();
        // The loop runs on after a match, so a later one replaces it. An element that is not an
        // object yields an empty name and is skipped.
        if (name.startsWith(QLatin1String("Kavio_Setup")) && name.endsWith(suffix)) {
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
    // 59 of 1000 truncates to 5 and shows 0, 60 shows 6, and 1100 is capped at 100.
    return percent > 5 ? int(qMin<qint64>(percent, 100)) : 0;
}
