#pragma once

// The web engine's start-up flags that the local pages rely on: "--disable-web-security", so that
// pages loaded from files may call the service API, which lives on another origin.
//
// The flags normally travel on the application's command line. The engine ignores that command line
// whenever the environment variable QTWEBENGINE_CHROMIUM_FLAGS is set (even to an empty text) and
// reads its flags from the variable alone; preserveInEnvironment() closes that gap.
class WebEngineFlags
{
public:
    // "--disable-web-security".
    static const char* disableWebSecurity();
    // When QTWEBENGINE_CHROMIUM_FLAGS is set and lacks disableWebSecurity(), appends it there; the
    // variable's other flags are kept. Does nothing when the variable is not set. Call on the main
    // thread before the application object exists.
    static void preserveInEnvironment();
};
