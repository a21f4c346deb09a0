#pragma once

#include <QtGlobal>

class DeviceHub;
class DeviceStore;
class GroupStore;
class MacroStore;
class ReleaseHost;
class SchemeStore;
class SessionRegistry;
class UserStore;

// The shared parts the endpoint classes work on: the stores, the device sessions, the release
// files and the simulated devices. Owned by the service, which outlives every endpoint object;
// all of them are used on the main thread.
struct ApiContext
{
    UserStore* users = nullptr;
    DeviceStore* devices = nullptr;
    SchemeStore* schemes = nullptr;
    GroupStore* groups = nullptr;
    MacroStore* macros = nullptr;
    SessionRegistry* sessions = nullptr;
    DeviceHub* hub = nullptr;
    ReleaseHost* release = nullptr;
    // Port of the web stream (WebStreamServer), 0 when it does not run.
    quint16 webStreamPort = 0;
};
