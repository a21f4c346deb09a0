#pragma once

#include <QtGlobal>

// A download the web engine asks the client about: QWebEngineDownloadItem in Qt 5, renamed
// QWebEngineDownloadRequest in Qt 6 with the same members. Code names it WebDownload.
#if QT_VERSION_MAJOR >= 6
#include <QWebEngineDownloadRequest>
using WebDownload = QWebEngineDownloadRequest;
#else
#include <QWebEngineDownloadItem>
using WebDownload = QWebEngineDownloadItem;
#endif
