#pragma once

#include <QString>
#include <QUrl>

// Decides which URLs count as the application's own web files. Only those pages may be shown in a
// web container's main frame and call the script bridge.
//
// Own files are the folder res/html/kavio/ beside the executable (file URLs without host, compared
// after resolving "..", duplicate slashes and symbolic links) and the compiled-in resources below
// qrc:/html/kavio/. Stateless; callable from any thread.
class WebUrlPolicy
{
public:
    // True for a URL naming a file inside the application's own web folders.
    static bool isAppUrl(const QUrl& url);
    // True for about:blank and about:srcdoc, which show no content of their own.
    static bool isBlankUrl(const QUrl& url);
    // True for an http or https URL with a host: what may be handed to the default browser.
    static bool isExternalWebUrl(const QUrl& url);
    // The URL without user information, query and fragment, for log lines.
    static QString redacted(const QUrl& url);
    // The local web folder beside the executable, without a trailing slash.
    static QString localWebRoot();
};
