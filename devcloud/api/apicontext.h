#pragma once

class CloudDatabase;
class DeviceHub;
class DeviceStore;
class GroupStore;
class ReleaseHost;
class SchemeStore;
class SessionRegistry;
class UserStore;

// The shared parts the endpoint classes work on. Owned by DevCloudService, which outlives every
// endpoint object; all of them are used on the main thread.
struct ApiContext
{
    CloudDatabase* database = nullptr;
    UserStore* users = nullptr;
    DeviceStore* devices = nullptr;
    SchemeStore* schemes = nullptr;
    GroupStore* groups = nullptr;
    SessionRegistry* sessions = nullptr;
    DeviceHub* hub = nullptr;
    ReleaseHost* release = nullptr;
};
