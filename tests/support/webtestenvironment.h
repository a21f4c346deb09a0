#pragma once

#include <memory>
#include <vector>

class QApplication;

// The web engine's environment for tests and benchmarks, as the client starts it: the application
// gets the engine arguments the client passes ("--webEngineArgs --disable-web-security");
// QTWEBENGINE_CHROMIUM_FLAGS is set to "--disable-gpu" when empty and, as the client does, keeps the
// web-security flag too (the engine reads only that variable once it is set); the engine's sandbox
// is turned off only when running as root, where it cannot start otherwise.
class WebTestEnvironment
{
public:
    // Prepares the environment and creates the QApplication, which lives as long as this object.
    // Create on the main thread before any other application object.
    WebTestEnvironment(int argc, char** argv);
    ~WebTestEnvironment();
    WebTestEnvironment(const WebTestEnvironment&) = delete;
    WebTestEnvironment& operator=(const WebTestEnvironment&) = delete;

    QApplication& application() { return *m_app; }

private:
    int m_argc = 0;
    std::vector<char*> m_args;
    std::unique_ptr<QApplication> m_app;
};
