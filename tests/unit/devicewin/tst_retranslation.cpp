#include "group/groupcontroller.h"
#include "keymap/keyboardmapeditor.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "session/standbywidget.h"
#include "widgets/katitlebarbase.h"
#include "widgets/menubutton.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <memory>

// Native windows already open follow a change of language: the device window (its function bar,
// standby overlay and loading page), the group window and the key-map editor, with the shipped
// Japanese translation installed as the language switch installs it, and back to the source texts
// when it is removed.
class TestRetranslation : public QObject
{
    Q_OBJECT

private slots:
    void openWindowsFollowTheLanguage_data();
    void openWindowsFollowTheLanguage();
};

namespace {

QString buttonText(QWidget* root, const QString& source, const QString& translated)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == source || button->text() == translated) {
            return button->text();
        }
    }
    return QString();
}

QString labelText(QWidget* root, const QString& source, const QString& translated)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == source || label->text() == translated) {
            return label->text();
        }
    }
    return QString();
}

} // namespace

void TestRetranslation::openWindowsFollowTheLanguage_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("switched to Japanese") << true;
    QTest::newRow("back to the source texts") << false;
}

void TestRetranslation::openWindowsFollowTheLanguage()
{
    QFETCH(bool, installed);
    auto device = std::make_unique<SingleController>();
    device->setAttribute(Qt::WA_DeleteOnClose, false);
    device->show();
    auto group = std::make_unique<GroupController>();
    group->setAttribute(Qt::WA_DeleteOnClose, false);
    group->show();
    KeyboardMapEditor editor;

    QTranslator japanese;
    QVERIFY(japanese.load(QStringLiteral("ja_JP.qm"), QStringLiteral(KAVIO_TRANSLATION_DIR)));
    QVERIFY(QCoreApplication::installTranslator(&japanese));
    if (!installed) {
        QCoreApplication::removeTranslator(&japanese);
    }
    // The language-change events are posted; the windows take them in the next event round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();

    const auto pick = [installed](const char* source, const char* translated) {
        return installed ? QString::fromUtf8(translated) : QString::fromUtf8(source);
    };
    auto* home = device->menuBar()->buttons().at(0);
    QVERIFY(home);
    QCOMPARE(home->tipText(), pick("Home page", "ホーム"));
    QCOMPARE(buttonText(device->standbyWidget(), "Exit device", "デバイスを終了"),
             pick("Exit device", "デバイスを終了"));
    QCOMPARE(labelText(device.get(), "Initialising", "初期化しています"),
             pick("Initialising", "初期化しています"));
    QCOMPARE(group->titleBar()->title(), pick("Temporary grouping", "一時グループ"));
    auto* save = group->findChild<QToolButton*>(QStringLiteral("saveGroupButton"));
    QVERIFY(save);
    QCOMPARE(save->text(), pick("Save group", "グループを保存"));
    QCOMPARE(buttonText(&editor, "Save", "保存"), pick("Save", "保存"));
    QCoreApplication::removeTranslator(&japanese);
}

QTEST_MAIN(TestRetranslation)
#include "tst_retranslation.moc"
