#pragma once

#include <QObject>
#include <QString>

class QTranslator;

// Switches the native UI texts to the language the web page chose: maps the page's language code
// to a Qt translation file in applicationDirPath() + "/res/translations/kavio" and installs one
// translator for it. A code without a file ("hi_IN", unknown codes, files not installed) leaves
// the translator empty and uninstalled, so the texts fall back to their source texts. Qt's own
// texts (the buttons of standard dialogs, the file dialog) follow with Qt's translation of the
// same language ("qtbase_ja"), from Qt's translations folder or a "translations" folder beside
// the application, when one is there.
// GUI thread only.
class TranslateManager : public QObject
{
    Q_OBJECT

public:
    // The single instance, created without parent on the first call and kept until exit.
    static TranslateManager* instance();

    // applicationDirPath() + "/res/translations/kavio".
    static QString translationDirPath();

    // The translation file of a page language code ("en" -> "en_US.qm"); empty for "hi_IN" and
    // for codes that are not in the table.
    static QString fileForLanguage(const QString& code);

    // The one translator, created by the first load and reused by every later one; null before.
    // Owned by the manager.
    QTranslator* translator() const { return m_translator; }
    // Qt's own translator for the language, installed beside the first; null before a load.
    QTranslator* qtTranslator() const { return m_qtTranslator; }

public slots:
    // Loads the language code's file into the translator. On success the translator is installed
    // (once) and a language-change event reaches the application; on failure an installed
    // translator is removed, which also sends that event.
    void onLanguegeChanged(QString locale);

private:
    TranslateManager();

    // Loads Qt's own texts for the language of `file` ("ja_JP.qm") and installs or removes them.
    void loadQtTexts(const QString& file);

    QTranslator* m_translator = nullptr;
    bool m_installed = false;
    QTranslator* m_qtTranslator = nullptr;
    bool m_qtInstalled = false;
};
