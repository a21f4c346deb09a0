#pragma once

#include <QLoggingCategory>
#include <QString>

// Key mapping's logging category ("kavio.keymap").
Q_DECLARE_LOGGING_CATEGORY(lcKeymap)

// The log lines of a scheme request of kind `what` ("refresh", "create", an action type, "shared"):
// refused by the service ("<what> map config request error!\nresponse msg --> <msg>") or failed on
// the way ("<what> map config request failed!\nresponse data --> <error>").
QString schemeRequestErrorLine(const QString& what, const QString& msg);
QString schemeRequestFailureLine(const QString& what, const QString& error);
