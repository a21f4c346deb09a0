#pragma once

#include <QString>
#include <QUrl>

namespace webtest {

// URL of a fixture page copied beside the test executable, inside the application's web folder.
QUrl fixtureUrl(const QString& name);

} // namespace webtest
