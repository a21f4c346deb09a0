/*
 * Defines the logging category that the relay and the server write to.
 */
#include "webstream/webstreamlog.h"

Q_LOGGING_CATEGORY(lcWebStream, "kavio.devcloud.webstream")
