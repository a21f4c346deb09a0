/*
 * Both tests follow one path: read a text from live widgets, change the installed QTranslator,
 * deliver the language-change events by hand and read the text again. One test builds the device,
 * group and editor windows itself and checks several texts in one go. The other gives a row's key
 * to openWindow(), which builds that window and supplies a function that reads its text. Windows
 * must exist before the translator is installed, since one built afterwards would be translated
 * from the start and prove nothing.
 */
#include "support/testhttpserver.h"

#include "group/groupcontroller.h"
#include "group/removedevicedialog.h"
#include "group/savegroupdialog.h"
#include "group/subcontroller.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykeyeditor.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/shareconfigdlg.h"
#include "session/macrolibrary.h"
#include "session/macroplaydialog.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "session/standbywidget.h"
#include "update/kaupdatedialog.h"
#include "widgets/kacomboboxeditableitem.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/katitlebarbase.h"
#include "widgets/menubutton.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <functional>
#include <memory>
#include <vector>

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
    void eachWindowFollowsTheLanguage_data();
    void eachWindowFollowsTheLanguage();
};

namespace {

// Both wordings are passed in so that a button still in the wrong language is found too, and the
// failed comparison then prints its stale text. The search goes through all descendants and the
// first exact match wins. With no match the result is empty, which equals neither wording.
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

// Any text shown anywhere in the application (popups and panels that are windows of their own
// included) that is one of the two.
QString shownText(const QString& source, const QString& translated)
{
    // The list has no set order and includes hidden widgets, and the first match ends the search.
    // A pair of texts should therefore belong to one widget only, or a different widget may answer
    // for the one under test.
    for (QWidget* widget : QApplication::allWidgets()) {
        QString text;
        // Tested before the general button case so that the tip is read even where the widget also
        // counts as an abstract button.
        if (auto* menuButton = qobject_cast<MenuButton*>(widget)) {
            text = menuButton->tipText();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            text = field->placeholderText();
        }
        // A window's title is only a fallback for a top-level widget that gave no text of its own
        // above. A text found by the casts is never replaced by the title.
        if (text.isEmpty() && widget->isWindow()) {
            text = widget->windowTitle();
        }
        if (text == source || text == translated) {
            return text;
        }
    }
    return QString();
}

// A window open when the language changes, and how to read the text that must change.
struct OpenWindow
{
    // A shared_ptr<void> made from a typed one still runs the right destructor, so widgets, a
    // folder and a library can share one list. Dialogs created with plain new are not listed here:
    // their parent widget deletes them.
    std::vector<std::shared_ptr<void>> owned;
    // The default searches the whole application. A branch of openWindow() replaces it when the
    // text has to come from one particular widget or needs an extra check.
    std::function<QString(const QString&, const QString&)> read = shownText;
};

// Builds the object on the heap and leaves a share of it in the OpenWindow. The returned raw
// pointer stays valid when the OpenWindow is moved or copied, and dies with the last copy.
template <typename T, typename... Args> T* keep(OpenWindow& open, Args&&... args)
{
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    open.owned.push_back(object);
    return object.get();
}

QByteArray envelope(int code, const QString& msg)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}}).toJson();
}

// The readers capture raw pointers, which stay good because the returned value owns either the
// object or its parent. An unknown key matches no branch and leaves just the bare host, so the
// first comparison in the test fails.
OpenWindow openWindow(const QString& which, TestHttpServer* server)
{
    OpenWindow open;
    // Parent of the dialogs below. It is shown first because a child widget cannot become visible
    // while its parent is hidden.
    auto* host = keep<QWidget>(open);
    host->resize(700, 500);
    host->show();
    if (which == QLatin1String("question")) {
        (new KaMaskTipsDialog(host))->show();
    } else if (which == QLatin1String("sharing code")) {
        (new ShareConfigDlg(host))->show();
    } else if (which == QLatin1String("save group")) {
        (new SaveGroupDialog(host))->show();
    } else if (which == QLatin1String("save group refusal")) {
        auto* dialog = new SaveGroupDialog(host);
        dialog->show();
        // A name of three spaces makes the confirm handler put up its refusal. The reader then
        // returns the label as it stands, so the refusal already on show must change without a
        // second confirm.
        dialog->nameField()->setText(QStringLiteral("   "));
        dialog->onConfirmBtnClicked();
        open.read = [dialog](const QString&, const QString&) { return dialog->tipLabel()->text(); };
    } else if (which == QLatin1String("remove question")) {
        auto* dialog = new RemoveDeviceDialog(host);
        dialog->show();
        open.read = [dialog](const QString& source, const QString& translated) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("questionLabel"));
            const QString text = label->text();
            // The panel still holds the whole question.
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                                   Qt::AlignCenter | Qt::TextWordWrap, text);
            // The text is measured at the label's present width with 10000 pixels of room
            // downwards, so only wrapping decides the height. Text that wraps to three lines of 20
            // pixels needs 60, and a label 50 high counts as cut. The second condition catches a
            // label that has grown beyond its panel.
            const bool whole = needed.height() <= label->height() &&
                               label->parentWidget()->rect().contains(label->geometry());
            // Wrong wording and a cut text both get the prefix, so either one fails the comparison
            // and the message still shows what the label held.
            return (text == source || text == translated) && whole ? text : QStringLiteral("(cut) ") + text;
        };
    } else if (which == QLatin1String("macro player")) {
        auto* folder = keep<QTemporaryDir>(open);
        auto* library = keep<MacroLibrary>(open, folder->path());
        auto* dialog = new MacroPlayDialog(library, host);
        dialog->show();
    } else if (which == QLatin1String("key-map toolbar")) {
        // The shared pointer owns the controller, so closing must not delete it as well. It is not
        // shown here, and shownText() can still find its buttons because it looks at hidden
        // widgets too.
        keep<SingleController>(open)->setAttribute(Qt::WA_DeleteOnClose, false);
    } else if (which == QLatin1String("scheme rows")) {
        auto* manager = new KeyboardMapMgr(host);
        auto* editor = new KeyboardMapEditor(host);
        editor->setKeyboardMapMgr(manager);
        editor->onUpdateComboBox();
        open.read = [](const QString& source, const QString& translated) {
            for (auto* row : QApplication::allWidgets()) {
                auto* item = qobject_cast<KaComboBoxEditableItem*>(row);
                if (item && (item->text() == source || item->text() == translated)) {
                    return item->text();
                }
            }
            return QString();
        };
    } else if (which == QLatin1String("key's note editor")) {
        auto* manager = new KeyboardMapMgr(host);
        auto* crosshair = new KaAuxiliaryCrosshair(host, manager);
        crosshair->keyEditor()->show();
    } else if (which == QLatin1String("update")) {
        keep<KaUpdateDialog>(open)->show();
    } else if (which == QLatin1String("group retry")) {
        // Registered before applyDevices() so that the request finds its answer. The path starts
        // with /api because the base address set by the test ends in it. The message is left
        // empty, so the wording on the panel has to come from the application, which can translate
        // it.
        server->setRoute("/api/apiv1/device/batchActionDevice", {200, envelope(1101, QString())});
        auto* group = keep<GroupController>(open);
        group->setAttribute(Qt::WA_DeleteOnClose, false);
        StreamingData member;
        member.serviceId = QStringLiteral("a1");
        group->applyDevices({{member.serviceId, member}});
        group->show();
        // Waiting keeps the event loop running, which the reply needs in order to arrive. A
        // timeout only warns here; the caller's comparison decides the outcome.
        if (!QTest::qWaitFor([group] { return group->retryPanel()->isVisible(); }, 10000)) {
            qWarning("the group's retry panel did not show");
        }
        open.read = [group](const QString& source, const QString& translated) {
            const QString text = group->retryPanel()->findChild<QLabel*>()->text();
            return text == source || text == translated ? text : QStringLiteral("(other) ") + text;
        };
    } else if (which == QLatin1String("tile")) {
        auto* tile = keep<SubController>(open);
        StreamingData data;
        data.serviceId = QStringLiteral("a1");
        // Three days ahead, so the tile has remaining time to show.
        data.expireTime = QDateTime::currentDateTime().addSecs(3 * 86400);
        tile->setStreamingData(data);
        tile->show();
        open.read = [tile](const QString& source, const QString& translated) {
            const QString text = tile->statusLabel()->text();
            // The label holds more than the phrase, so a match inside it is reduced to the bare
            // wording the test compares with. If neither wording is present, the whole text is
            // returned and appears in the failure message.
            return text.contains(translated) ? translated : text.contains(source) ? source : text;
        };
    }
    return open;
}

} // namespace

// Each window or popup that is open at the change shows the new language at once: the modal
// questions and dialogs over a window (their own texts, the ones their caller set, a refusal they
// show, the group's remove question still whole), the macro player, the key-map toolbar, the key
// editor's scheme rows and a key's note editor, the update window, the group's retry message and
// a tile's remaining time.
void TestRetranslation::eachWindowFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translated");
    // The row's name is separate from the window key because several rows open the same window, as
    // the first two do with "question". The literals are read as UTF-8 to keep the Japanese
    // intact.
    const auto row = [](const char* name, const char* window, const char* source, const char* translated) {
        QTest::newRow(name) << QString::fromUtf8(window) << QString::fromUtf8(source)
                            << QString::fromUtf8(translated);
    };
    row("question's buttons", "question", "Close", "閉じる");
    row("question's title", "question", "Hints", "ヒント");
    row("sharing code dialog", "sharing code", "Enter your scheme sharing code",
        "スキームの共有コードを入力してください");
    row("save group dialog", "save group", "Change the name", "名前を変更");
    row("save group, its refusal", "save group refusal", "The group name cannot be only spaces",
        "グループ名をスペースだけにすることはできません");
    row("group's remove question", "remove question", "Are you sure to remove the device from the group?",
        "このデバイスをグループから外しますか？");
    row("macro player", "macro player", "Play a macro", "マクロを再生");
    row("macro player's labels", "macro player", "Speed", "速度");
    row("key-map toolbar", "key-map toolbar", "Tutorial", "チュートリアル");
    row("key-map toolbar's exit", "key-map toolbar", "Exit", "終了");
    row("key editor's scheme rows", "scheme rows", "Not using the scheme", "スキームを使用しない");
    row("key's note editor", "key's note editor", "Mouse Sensitivity", "マウス感度");
    row("update window", "update", "Install now", "今すぐインストール");
    // Both halves of this sentence must change, the part before the colon and the reason after it.
    row("group's retry message", "group retry",
        "The group could not be opened: The devices could not be opened.",
        "グループを開けませんでした：デバイスを開けませんでした。");
    row("tile's remaining time", "tile", "Remaining time", "残り時間");
}

void TestRetranslation::eachWindowFollowsTheLanguage()
{
    QFETCH(QString, window);
    QFETCH(QString, source);
    QFETCH(QString, translated);
    TestHttpServer server;
    QVERIFY(server.listen());
    // Must be set before the window is built, so that its requests go to the local server. The
    // server is declared ahead of the window and therefore outlives it.
    qputenv("KAVIO_API_BASE_URL", server.url(QStringLiteral("/api")).toUtf8());
    const OpenWindow open = openWindow(window, &server);
    // Proves that the reader finds the text at all before anything is switched.
    QCOMPARE(open.read(source, translated), source);

    // A QTranslator uninstalls itself when destroyed, so a comparison that returns early does not
    // leave Japanese behind for the next row.
    QTranslator japanese;
    QVERIFY(japanese.load(QStringLiteral("ja_JP.qm"), QStringLiteral(KAVIO_TRANSLATION_DIR)));
    QVERIFY(QCoreApplication::installTranslator(&japanese));
    // With no receiver named, the pending events of this type go to every object. processEvents()
    // then runs what the handlers queued in turn, such as a new layout for longer text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
    QCOMPARE(open.read(source, translated), translated);

    QCoreApplication::removeTranslator(&japanese);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
    QCOMPARE(open.read(source, translated), source);
}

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
    // Both changes are made before any event is delivered, so in this row the windows handle the
    // change with no translator left and must arrive at the source texts again.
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
    // Looked up by object name, which stays the same whatever the language.
    auto* save = group->findChild<QToolButton*>(QStringLiteral("saveGroupButton"));
    QVERIFY(save);
    QCOMPARE(save->text(), pick("Save group", "グループを保存"));
    QCOMPARE(buttonText(&editor, "Save", "保存"), pick("Save", "保存"));
    QCoreApplication::removeTranslator(&japanese);
}

QTEST_MAIN(TestRetranslation)
#include "tst_retranslation.moc"
