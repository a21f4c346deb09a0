#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <QVector>

class MenuBar;
class QGridLayout;

// The list of the device window's keyboard shortcuts, opened with F1 and the function bar's "?"
// button. It also makes the screenshot shortcut, which has no other owner. The texts follow the
// user's language when the list is built (each opening). GUI thread.
class ShortcutsDialog : public QDialog
{
    Q_OBJECT

public:
    struct Entry
    {
        QKeySequence keys;
        QString action; // in the user's language
    };

    static const QKeySequence& helpKeys();
    static const QKeySequence& screenshotKeys();
    // Every shortcut of the device window, this list's own first.
    static QVector<Entry> entries();

    // Makes F1 and the screenshot shortcut on `window` and connects `bar`'s "?" button and
    // screenshot signal; the dialog is made on first use as a child of `window`.
    static void install(QWidget* window, MenuBar* bar);

    explicit ShortcutsDialog(QWidget* parent = nullptr);

    // Fills the list again in the current language.
    void retranslate();

private:
    QGridLayout* m_grid = nullptr;
};
