#include "localtimezone.h"

#include <QByteArray>
#include <QtGlobal>

void LocalTimeZone::pin()
{
    if (qEnvironmentVariableIsSet("TZ")) {
        return;
    }
    // The same zone the C library uses when TZ is unset, but read only once.
    qputenv("TZ", QByteArray(":/etc/localtime"));
}
