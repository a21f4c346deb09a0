/*
 * Defines the category that the session code logs under.
 */
#include "session/sessionlogging.h"

Q_LOGGING_CATEGORY(lcSession, "kavio.session")
