#pragma once

#include "session/macroformat.h"

#include <QMap>
#include <QObject>
#include <QString>

class HttpHelper;

// The user's saved macros: kept in a local folder (one file each, named after the macro's name in
// hex, so that no name can make a path) and stored with the user's schemes on the service while
// signed in ("/apiv1/macro/": list, save, delete). The local copy is what plays; refresh() brings the
// service's list into it: of two copies of a name the one saved last wins, and a local copy newer
// than the service's (saved while the service could not be reached) is stored there again. A stored text that
// does not read (MacroFormat's bounds) is skipped with a warning and loses nothing else. GUI thread.
class MacroLibrary : public QObject
{
    Q_OBJECT

public:
    // `folder` empty: the application data folder's "macros".
    explicit MacroLibrary(const QString& folder = QString(), QObject* parent = nullptr);

    QString folder() const { return m_folder; }
    // The saved macros, by name.
    const QMap<QString, Macro>& macros() const { return m_macros; }
    bool contains(const QString& name) const { return m_macros.contains(name); }
    Macro find(const QString& name) const { return m_macros.value(name); }

    // Saves (replacing one of the same name, stamped with the time now) locally, then on the service
    // when signed in. False when the macro has no name or steps or the local file cannot be written.
    bool save(const Macro& macro);
    bool remove(const QString& name);
    // Reads the folder again, then the service's list (when signed in); `changed` follows each.
    void refresh();

    static QString fileName(const QString& name);

signals:
    void changed();
    // A service request ended: ok, or the failure's text.
    void serviceDone(bool ok, const QString& error);

private:
    void loadFolder();
    bool writeFile(const Macro& macro);
    void upload(const Macro& macro);
    void onServiceList(const QJsonValue& data);
    QString apiUrl(const char* endpoint) const;

    QString m_folder;
    QMap<QString, Macro> m_macros;
    HttpHelper* m_http = nullptr; // Qt child, created on first request
};
