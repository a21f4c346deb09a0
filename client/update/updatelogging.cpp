/*
 * Gives the updater's messages one category that Qt's logging rules can filter.
 */
#include "update/updatelogging.h"

Q_LOGGING_CATEGORY(lcUpdate, "kavio.update")
