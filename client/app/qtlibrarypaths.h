#pragma once

#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>

// Where the toolkit installed its own files: QLibraryInfo::location in Qt 5, renamed path in Qt 6.
class QtLibraryPaths
{
public:
    // Qt's own translations ("qtbase_de.qm", ...).
    static QString translations()
    {
#if QT_VERSION_MAJOR >= 6
        return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
        return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    }
};
