/*
 * Gives the category declared in the header its single definition.
 */
#include "keymap/keymaplogging.h"

Q_LOGGING_CATEGORY(lcKeymap, "kavio.keymap")
