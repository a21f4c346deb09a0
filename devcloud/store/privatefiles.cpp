/*
 * Sets owner-only permissions on folders and files; a step that fails is logged and ends the call
 * with false, so callers can stop before they write data.
 */
#include "store/privatefiles.h"

#include "store/storelog.h"

#include <QDir>
#include <QFile>

bool PrivateFiles::makeFolder(const QString& path)
{
    if (!QDir().mkpath(path)) {
        qCCritical(lcStore).noquote() << "cannot create the folder" << path;
        return false;
    }
    // Applies to the last folder only; parents that mkpath() made keep their default mode.
    if (!QFile::setPermissions(path,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        qCCritical(lcStore).noquote() << "cannot make the folder owner-only:" << path;
        return false;
    }
    return true;
}

bool PrivateFiles::restrictFile(const QString& path)
{
    if (!QFile::exists(path)) {
        return true;
    }
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCCritical(lcStore).noquote() << "cannot make the file owner-only:" << path;
        return false;
    }
    return true;
}
