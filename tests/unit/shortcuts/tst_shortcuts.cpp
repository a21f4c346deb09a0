/*
 * Opens the real window and holds its keyboard shortcuts against the list that the shortcuts
 * dialog shows. The tests read the dialog from outside, through the texts of its labels, and open
 * it as a user would, by a click on the "?" button or by F1. This needs a GUI application and a
 * window that can become active.
 */
#include "session/menubar.h"
#include "session/shortcutsdialog.h"
#include "session/singlecontroller.h"
#include "widgets/menubutton.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<SingleController> openWindow()
{
    auto window = std::make_unique<SingleController>();
    // The unique_ptr owns the window; deletion on close would free it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setStandbyTime(0);
    window->show();
    return window;
}

QStringList labelTexts(const QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

ShortcutsDialog* openWithTheButton(SingleController* window)
{
    for (MenuButton* button : window->menuBar()->findChildren<MenuButton*>()) {
        if (button->text() == QLatin1String("?")) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // Null when no dialog exists, for example because no button carries the text "?"; callers
    // check it before use.
    return window->findChild<ShortcutsDialog*>();
}

} // namespace

class TestShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void theListHoldsEveryShortcutOfTheWindow();
    void buttonAndF1ShowTheList();
    void theListSpeaksTheUsersLanguage();
};

// Compared with the shortcuts the window and its title bar really make: a shortcut added without
// its line here (or a line left after its shortcut went) fails.
void TestShortcuts::theListHoldsEveryShortcutOfTheWindow()
{
    auto window = openWindow();
    QSet<QString> made;
    // findChildren() goes down the whole tree, so shortcuts made by child widgets count too. A set
    // holds equal keys once, so two shortcuts on one key need one line in the list.
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        made.insert(shortcut->key().toString(QKeySequence::PortableText));
    }
    QSet<QString> listed;
    for (const ShortcutsDialog::Entry& entry : ShortcutsDialog::entries()) {
        listed.insert(entry.keys.toString(QKeySequence::PortableText));
        QVERIFY(!entry.action.isEmpty());
    }
    QCOMPARE(listed, made);
    for (const char* keys : {"F1", "F11", "Ctrl+Alt+C", "Ctrl+Alt+R", "Ctrl+Alt+S", "Ctrl+V", "Ctrl+Alt+K",
                             "Ctrl+Alt+M", "Ctrl+Alt+P"}) {
        QVERIFY2(listed.contains(keys), qPrintable(keys));
    }
}

void TestShortcuts::buttonAndF1ShowTheList()
{
    auto window = openWindow();
    ShortcutsDialog* dialog = openWithTheButton(window.get());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    const QStringList texts = labelTexts(dialog);
    for (const ShortcutsDialog::Entry& entry : ShortcutsDialog::entries()) {
        QVERIFY(texts.contains(entry.keys.toString(QKeySequence::NativeText)));
        QVERIFY(texts.contains(entry.action));
    }
    // Closing must only hide the dialog: the same pointer is used again after F1.
    dialog->close();
    QVERIFY(!dialog->isVisible());

    // A window shortcut fires only in the active window, so F1 has to wait for the activation.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    QTRY_VERIFY(dialog->isVisible());
    // Opening again reuses the one list.
    QCOMPARE(window->findChildren<ShortcutsDialog*>().size(), 1);
}

void TestShortcuts::theListSpeaksTheUsersLanguage()
{
    const QString binDir = qEnvironmentVariable("KAVIO_BIN_DIR");
    if (binDir.isEmpty()) {
        QSKIP("KAVIO_BIN_DIR is set by the test run");
    }
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("zh_CN.qm"), binDir + QStringLiteral("/res/translations/kavio")));
    auto window = openWindow();
    // Taken before the translator is installed, so this is the source text, which translate()
    // needs as its key below.
    const QString english = ShortcutsDialog::entries().last().action;
    // Installed around the click alone; the labels are read after its removal and must still hold
    // the translated texts.
    QApplication::installTranslator(&translator);
    ShortcutsDialog* dialog = openWithTheButton(window.get());
    QApplication::removeTranslator(&translator);
    QVERIFY(dialog);
    const QStringList texts = labelTexts(dialog);
    QVERIFY(!texts.contains(english));
    QVERIFY(texts.contains(translator.translate("ShortcutsDialog", qPrintable(english))));
    QCOMPARE(dialog->windowTitle(), translator.translate("ShortcutsDialog", "Keyboard shortcuts"));
}

QTEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
