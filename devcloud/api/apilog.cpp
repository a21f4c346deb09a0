/*
 * Defines the category without a minimum level, so debug messages stay enabled unless logging
 * rules say otherwise.
 */
#include "api/apilog.h"

Q_LOGGING_CATEGORY(lcApi, "kavio.devcloud.api")
