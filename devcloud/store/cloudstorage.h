#pragma once

#include "store/clouddatabase.h"
#include "store/devicestore.h"
#include "store/groupstore.h"
#include "store/macrostore.h"
#include "store/schemestore.h"
#include "store/userstore.h"

#include <QString>

// The persistent state of the local cloud in its data folder: the SQLite database and the stores
// that work on it. Owns all of them; the stores are usable once open() has succeeded and stay
// valid for the object's lifetime. Main thread only.
class CloudStorage
{
public:
    CloudStorage();
    CloudStorage(const CloudStorage&) = delete;
    CloudStorage& operator=(const CloudStorage&) = delete;

    // Creates the data folder when missing and opens "devcloud.sqlite" in it, both owner-only
    // (see PrivateFiles); false (logged) on failure.
    bool open(const QString& dataDir);

    CloudDatabase* database() { return &m_database; }
    UserStore* users() { return &m_users; }
    DeviceStore* devices() { return &m_devices; }
    SchemeStore* schemes() { return &m_schemes; }
    GroupStore* groups() { return &m_groups; }
    MacroStore* macros() { return &m_macros; }

private:
    CloudDatabase m_database; // first member: outlives the stores that use it
    UserStore m_users;
    DeviceStore m_devices;
    SchemeStore m_schemes;
    GroupStore m_groups;
    MacroStore m_macros;
};
