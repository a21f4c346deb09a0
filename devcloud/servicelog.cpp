/*
 * Defines the logging category object that the header's declaration refers to.
 */
#include "servicelog.h"

Q_LOGGING_CATEGORY(lcService, "kavio.devcloud.service")
