/*
 * Defines the logging category that the group views' warnings go to.
 */
#include "group/grouplogging.h"

Q_LOGGING_CATEGORY(lcGroup, "kavio.group")
