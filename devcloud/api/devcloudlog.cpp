/*
 * Defines the logging categories once; users include the header that declares them.
 */
#include "api/devcloudlog.h"

Q_LOGGING_CATEGORY(lcHttp, "kavio.devcloud.http")
Q_LOGGING_CATEGORY(lcApi, "kavio.devcloud.api")
Q_LOGGING_CATEGORY(lcStore, "kavio.devcloud.store")
