#pragma once

// Process privileges, asked once at start-up before the application object exists.
namespace Privileges {

// True when the process runs as root (Linux) or with an elevated token (Windows).
bool isElevated();

// True when the web engine's sandbox cannot start with the current privileges, so that the caller must
// set QTWEBENGINE_DISABLE_SANDBOX before the web engine starts: on Linux that is a root process; Windows
// keeps its sandbox when elevated.
bool webEngineNeedsSandboxOff();

} // namespace Privileges
