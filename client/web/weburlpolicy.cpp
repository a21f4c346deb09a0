/*
 * Classifies URLs by scheme, host and path. For local files, the candidate and the web root go
 * through the same resolving step, so the final prefix test compares like with like.
 */
#include "web/weburlpolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kResourceRoot = QStringLiteral("/html/kavio/");

// The canonical form of an absolute local path; a path that does not exist is only cleaned, so
// that "..", "." and duplicate slashes never count.
QString resolvedPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

bool WebUrlPolicy::isAppUrl(const QUrl& url)
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc")) {
        // Cleaning comes first, so "/html/kavio/../x" turns into "/html/x" and fails the prefix
        // test.
        return url.host().isEmpty() && QDir::cleanPath(url.path()).startsWith(kResourceRoot);
    }
    // A host in a file URL names another machine, such as a network share, so it is not a local
    // file.
    if (scheme != QLatin1String("file") || !url.host().isEmpty()) {
        return false;
    }
    const QString file = url.toLocalFile();
    if (file.isEmpty() || !QDir::isAbsolutePath(file)) {
        return false;
    }
    // The added slash keeps a sibling folder such as "kavio2" from matching; the root folder
    // itself does not match either.
    return resolvedPath(file).startsWith(resolvedPath(localWebRoot()) + QLatin1Char('/'));
}

bool WebUrlPolicy::isBlankUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String("about") &&
           (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

bool WebUrlPolicy::isExternalWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString WebUrlPolicy::redacted(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString WebUrlPolicy::localWebRoot()
{
    // Needs the application object to exist, since the executable's folder is known only through
    // it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/res/html/kavio");
}
