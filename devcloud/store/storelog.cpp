/*
 * Defines the lcStore category object that the storage code's logging calls refer to.
 */
#include "store/storelog.h"

Q_LOGGING_CATEGORY(lcStore, "kavio.devcloud.store")
