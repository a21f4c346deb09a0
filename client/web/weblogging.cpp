/*
 * Defines lcWeb once; the web sources log through it as "kavio.web".
 */
#include "web/weblogging.h"

Q_LOGGING_CATEGORY(lcWeb, "kavio.web")
