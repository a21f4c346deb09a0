#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

class QObject;
class QWebEnginePage;

// Running tests in the real web engine, and waiting on its pages. GUI thread only.
namespace webtest {

// Runs a QtTest object in an application prepared by WebTestEnvironment (the client's web engine
// arguments and flags), with the client's log categories enabled.
int runWebTest(int argc, char** argv, QObject* test);

// Runs `script` in `page` and waits (up to `timeoutMs`) for its result; null on timeout.
QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs = 15000);

// Answers the next modal file dialog once it opens: types `path` as the file name and accepts, or
// cancels when `path` is empty.
void answerFileDialog(const QString& path);

// Loads `url` and waits for loadFinished; returns its argument (false on timeout).
bool loadAndWait(QWebEnginePage* page, const QUrl& url);

} // namespace webtest
