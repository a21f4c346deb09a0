/*
 * Sets up environment variables, attributes and arguments, then creates the application; the order
 * matters, because Qt reads them at start-up.
 */
#include "support/webtestenvironment.h"

#include "web/webengineflags.h"

#include <QApplication>

#include <unistd.h>

namespace {

// QApplication may reorder argv; these stay writable for it. The second matches
// WebEngineFlags::disableWebSecurity().
char g_webEngineArgs[] = "--webEngineArgs";
char g_disableWebSecurity[] = "--disable-web-security";

} // namespace

WebTestEnvironment::WebTestEnvironment(int argc, char** argv) : m_args(argv, argv + argc)
{
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    WebEngineFlags::preserveInEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    m_args.push_back(g_webEngineArgs);
    m_args.push_back(g_disableWebSecurity);
    // Counted before the closing null is added: one original argument gives a count of 3 and a
    // vector of 4.
    m_argc = int(m_args.size());
    m_args.push_back(nullptr);
    // QApplication keeps references to the count and the array, so both are members and must not
    // change from here on.
    m_app = std::make_unique<QApplication>(m_argc, m_args.data());
}

WebTestEnvironment::~WebTestEnvironment() = default;
