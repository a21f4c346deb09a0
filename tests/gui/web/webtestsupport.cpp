/*
 * Turns a fixture's file name into a file URL below the test executable's own folder.
 */
#include "webtestsupport.h"

#include <QCoreApplication>

namespace webtest {

QUrl fixtureUrl(const QString& name)
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/res/html/kavio/webtest/") + name);
}

} // namespace webtest
