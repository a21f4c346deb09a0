/*
 * Adds one start-up flag to the engine's environment variable if that variable exists.
 */
#include "web/webengineflags.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace {

const char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kDisableWebSecurity[] = "--disable-web-security";

} // namespace

const char* WebEngineFlags::disableWebSecurity()
{
    return kDisableWebSecurity;
}

void WebEngineFlags::preserveInEnvironment()
{
    if (!qEnvironmentVariableIsSet(kChromiumFlags)) {
        return;
    }
    QByteArray flags = qgetenv(kChromiumFlags);
    // Compares whole words, so a longer flag that merely begins with this text does not count as
    // present.
    if (flags.simplified().split(' ').contains(QByteArray(kDisableWebSecurity))) {
        return;
    }
    // "--a" becomes "--a --disable-web-security"; a blank value needs no separator.
    if (!flags.trimmed().isEmpty()) {
        flags += ' ';
    }
    flags += kDisableWebSecurity;
    qputenv(kChromiumFlags, flags);
}
