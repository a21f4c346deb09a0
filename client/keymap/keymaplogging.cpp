/*
 * Defines the key mapping's log category and builds the two-line texts for scheme requests that
 * were refused or failed.
 */
#include "keymap/keymaplogging.h"

Q_LOGGING_CATEGORY(lcKeymap, "kavio.keymap")

QString schemeRequestErrorLine(const QString& what, const QString& msg)
{
    return what + QStringLiteral(" map config request error!\nresponse msg --> ") + msg;
}

QString schemeRequestFailureLine(const QString& what, const QString& error)
{
    return what + QStringLiteral(" map config request failed!\nresponse data --> ") + error;
}
