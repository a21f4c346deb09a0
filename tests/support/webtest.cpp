/*
 * Wraps the web engine's asynchronous calls so that a test can read as straight code: the waits
 * spin the event loop until a callback or signal arrives or time runs out. answerFileDialog()
 * works the other way round, returning at once and acting later from a timer, so call it before
 * the code that opens the dialog.
 */
#include "support/webtest.h"

#include "support/webtestenvironment.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

namespace webtest {

int runWebTest(int argc, char** argv, QObject* test)
{
    WebTestEnvironment environment(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavio.*=true"));
    return QTest::qExec(test, argc, argv);
}

QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    struct State
    {
        bool done = false;
        QVariant result;
    };
    // Shared with the callback, which may still run after a timeout has ended this function.
    auto state = std::make_shared<State>();
    page->runJavaScript(script, [state](const QVariant& result) {
        state->result = result;
        state->done = true;
    });
    if (!QTest::qWaitFor([&] { return state->done; }, timeoutMs)) {
        qWarning() << "script timed out:" << script;
    }
    return state->result;
}

bool loadAndWait(QWebEnginePage* page, const QUrl& url)
{
    // The spy is attached before the load starts, so an early signal is not missed.
    QSignalSpy spy(page, &QWebEnginePage::loadFinished);
    page->setUrl(url);
    if (!spy.wait(30000)) {
        return false;
    }
    return spy.constLast().value(0).toBool();
}

} // namespace webtest

namespace webtest {

void answerFileDialog(const QString& path)
{
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // No file dialog is up yet, so the timer keeps polling.
        if (!dialog) {
            return;
        }
        timer->stop();
        // Deleted later, because this code runs inside the timer's own signal.
        timer->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(path);
        } else {
            dialog->selectFile(path);
        }
        // QFileDialog declares accept() protected; through the base class the virtual call still
        // reaches it.
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

} // namespace webtest
