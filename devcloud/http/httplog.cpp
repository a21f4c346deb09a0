/*
 * Defines the logging category to which the HTTP connection code writes.
 */
#include "http/httplog.h"

Q_LOGGING_CATEGORY(lcHttp, "kavio.devcloud.http")
