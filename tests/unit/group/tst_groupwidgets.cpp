/*
 * Exercises the widgets of the group window one at a time, without a server: paging and removal of
 * tiles, tile texts and status, the master's video size and its swap with a tile, and the remove
 * and save dialogs. Records come from device(), with or without connection values. Where a stream
 * should start, a test first installs a factory for a RecordingDataSource, then sets the record,
 * and can report connection states through the listener it was handed. Button actions are often
 * triggered by emitting the signal or calling the slot, so many tests need no visible window.
 */
#include "../session/recordingdatasource.h"
#include "dialoganswer.h"

#include "group/maincontroller.h"
#include "group/removedevicedialog.h"
#include "group/savegroupdialog.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/katoast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// With connectable set to false the control address, session and pad code stay empty, which makes
// a tile Unavailable and keeps it from starting a stream. Index 2 gives service id 100002 and the
// name "Phone 2".
StreamingData device(int index, bool connectable = true)
{
    StreamingData data;
    data.serviceId = QString::number(100000 + index);
    data.aliasName = QStringLiteral("Phone %1").arg(index);
    data.payMode = QStringLiteral("month");
    if (connectable) {
        data.controlIp = QStringLiteral("127.0.0.1");
        data.controlPort = 9;
        data.sessionId = QStringLiteral("session");
        data.padCode = QStringLiteral("PAD%1").arg(index);
    }
    return data;
}

// Indexes start at 2, as index 1 is used for the master. None of the records is connectable, so a
// page with over a hundred tiles opens no streams.
QList<StreamingData> devices(int count)
{
    QList<StreamingData> list;
    for (int i = 0; i < count; ++i) {
        list.append(device(i + 2, false));
    }
    return list;
}

} // namespace

class TestGroupWidgets : public QObject
{
    Q_OBJECT

private slots:
    void paging_data();
    void paging();
    void pageButtonsMoveThePage();
    void removalShrinksPagesAndKeepsOrder();
    void removeButtonNeedsConfirmationAndTwoTiles_data();
    void removeButtonNeedsConfirmationAndTwoTiles();
    void silentRemovalOfTheLastTile();
    void pageSizePopupKeepsItsColours();
    void remainingTimeText_data();
    void remainingTimeText();
    void remainingTimeStaysOnOneLine_data();
    void remainingTimeStaysOnOneLine();
    void tileWithoutConnectionValuesStartsNoStream();
    void tileStatusFollowsTheConnection();
    void hoverPanelAndActions();
    void masterVideoSize_data();
    void masterVideoSize();
    void setAsMasterSwapsRecords();
    void removeQuestionShowsWhole_data();
    void removeQuestionShowsWhole();
    void saveGroupNameLength_data();
    void saveGroupNameLength();
    void saveGroupKeepsTextAndClearsTip();
};

void TestGroupWidgets::paging_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onLastPage");
    // The rows sit on both sides of the page limit of 49 tiles: 49 still fit on one page, 50 leave
    // one tile for page 2, and 99 = 2 * 49 + 1 need a third page for a single tile.
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("49") << 49 << 1 << 49;
    QTest::newRow("50") << 50 << 2 << 1;
    QTest::newRow("98") << 98 << 2 << 49;
    QTest::newRow("99") << 99 << 3 << 1;
}

void TestGroupWidgets::paging()
{
    QFETCH(int, tiles);
    QFETCH(int, pages);
    QFETCH(int, onLastPage);
    SubControlPage page;
    page.resize(860, 660);
    page.show();
    page.setControlledDevices(devices(tiles));
    QCOMPARE(page.pageCount(), pages);
    QCOMPARE(page.pageButtons().size(), pages);
    // Pages are counted from 1; 0 means that there is no page at all.
    QCOMPARE(page.currentPage(), pages > 0 ? 1 : 0);
    if (tiles == 0) {
        QVERIFY(page.visibleTiles().isEmpty());
        return;
    }
    QCOMPARE(page.visibleTiles().size(), qMin(tiles, SubControlPage::kTilesPerPage));
    // The total counts the master as well, so 49 tiles read "Total 50".
    QCOMPARE(page.totalLabel()->text(), QStringLiteral("Total %1").arg(tiles + 1));
    QCOMPARE(page.visibleTiles().first(), page.controllerAt(0));

    // Emitting clicked works even on a disabled button, where click() would do nothing. With a
    // single page the last button is also the current one.
    emit page.pageButtons().last()->clicked(false);
    QCOMPARE(page.currentPage(), pages);
    QCOMPARE(page.visibleTiles().size(), onLastPage);
    // Index of the first tile on the last page: with 99 tiles it is (3 - 1) * 49 = 98, the only
    // tile there.
    QCOMPARE(page.visibleTiles().first(), page.controllerAt((pages - 1) * SubControlPage::kTilesPerPage));
    // Exactly one button has the current-page look.
    int current = 0;
    // The forbidden cursor is what marks the button of the current page; the other buttons have
    // the pointing hand.
    for (QPushButton* button : page.pageButtons()) {
        current += button->cursor().shape() == Qt::ForbiddenCursor ? 1 : 0;
    }
    QCOMPARE(current, 1);
}

void TestGroupWidgets::pageButtonsMoveThePage()
{
    SubControlPage page;
    // 120 tiles make three pages of 49, 49 and 22.
    page.setControlledDevices(devices(120));
    // Going back from page 1 must leave the page where it is, just as going forward from page 3
    // must further down.
    page.onPrePageBtnClicked();
    QCOMPARE(page.currentPage(), 1);
    page.onNextPageBtnClicked();
    page.onNextPageBtnClicked();
    QCOMPARE(page.currentPage(), 3);
    page.onNextPageBtnClicked();
    QCOMPARE(page.currentPage(), 3);
    QCOMPARE(page.visibleTiles().size(), 120 - 2 * SubControlPage::kTilesPerPage);
    page.onPrePageBtnClicked();
    QCOMPARE(page.currentPage(), 2);
    // Buttons are indexed from 0, so at(1) belongs to page 2, the current one, and at(2) to page
    // 3, which has just been left.
    QCOMPARE(page.pageButtons().at(1)->cursor().shape(), Qt::ForbiddenCursor);
    QCOMPARE(page.pageButtons().at(2)->cursor().shape(), Qt::PointingHandCursor);
}

void TestGroupWidgets::removalShrinksPagesAndKeepsOrder()
{
    SubControlPage page;
    page.setControlledDevices(devices(50));
    QSignalSpy removed(&page, &SubControlPage::removeController);

    // On page 1, removing a tile pulls the next one forward; the page count drops to 1.
    QPointer<SubController> second = page.controllerAt(1);
    // Read before the removal, because the tiles behind the removed one move up by one place.
    const QString thirdId = page.controllerAt(2)->serviceId();
    // The argument true removes the tile without asking, so no dialog answer is armed.
    emit second->removeController(true);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(page.tileCount(), 49);
    QCOMPARE(page.pageCount(), 1);
    QCOMPARE(page.pageButtons().size(), 1);
    QCOMPARE(page.currentPage(), 1);
    QCOMPARE(page.controllerAt(1)->serviceId(), thirdId);
    QCOMPARE(page.visibleTiles().size(), 49);
    QCOMPARE(page.totalLabel()->text(), QStringLiteral("Total 50"));
    // The tile is still emitting its own signal while the page removes it, so the object may go
    // away later; the test polls until the pointer turns null.
    QTRY_VERIFY(second.isNull());

    // With two pages shown at page 2, removing the lone tile there moves the view to page 1.
    SubControlPage other;
    other.setControlledDevices(devices(50));
    other.onNextPageBtnClicked();
    QCOMPARE(other.currentPage(), 2);
    // Index 49 is the fiftieth tile and the only one on page 2. Once it is gone page 2 no longer
    // exists, so the current page has to fall back to 1.
    emit other.controllerAt(49)->removeController(true);
    QCOMPARE(other.pageCount(), 1);
    QCOMPARE(other.currentPage(), 1);
    QCOMPARE(other.visibleTiles().size(), 49);
}

void TestGroupWidgets::removeButtonNeedsConfirmationAndTwoTiles_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("left");
    QTest::newRow("cancelled") << 3 << false << 3;
    QTest::newRow("confirmed") << 3 << true << 2;
    // A single tile cannot be removed through the question, even when the answer would be yes.
    QTest::newRow("last tile refused") << 1 << true << 1;
}

void TestGroupWidgets::removeButtonNeedsConfirmationAndTwoTiles()
{
    QFETCH(int, tiles);
    QFETCH(bool, confirm);
    QFETCH(int, left);
    // The page needs a parent window here, since the toast is looked up among the children of that
    // window.
    QWidget window;
    window.resize(1260, 720);
    auto* page = new SubControlPage(&window);
    page->setControlledDevices(devices(tiles));
    window.show();
    QSignalSpy removed(page, &SubControlPage::removeController);

    // Armed before the signal, because the tile count is checked as soon as the emit returns.
    answerNextDialog<RemoveDeviceDialog>(confirm);
    emit page->controllerAt(0)->removeController(false);
    QCOMPARE(page->tileCount(), left);
    // The page reports just the removals that took place: 3 - 2 = 1 when confirmed, 0 when
    // cancelled or refused.
    QCOMPARE(removed.count(), tiles - left);
    QCOMPARE(window.findChildren<KaToast*>().size(), tiles == 1 ? 1 : 0);
}

// The page size's popup row is drawn white with its text in the accent colour, never in the
// platform's selection colours.
void TestGroupWidgets::pageSizePopupKeepsItsColours()
{
    QWidget window;
    window.resize(1260, 720);
    auto* page = new SubControlPage(&window);
    page->resize(window.size());
    page->setControlledDevices(devices(60));
    window.show();
    auto* combo = window.findChild<QComboBox*>();
    QVERIFY(combo);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QImage shot = view->viewport()->grab().toImage();
    // Clipped to the image, so that pixelColor() is not asked for a pixel outside it.
    const QRect row = view->visualRect(view->model()->index(0, 0)).intersected(shot.rect());
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    int accent = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            QVERIFY2(pixel != highlight,
                     qPrintable(QStringLiteral("selection colour at %1,%2").arg(x).arg(y)));
            // Counts pixels with strong red and clearly less green and blue. Ranges are used
            // because smoothed text edges mix the text colour with white; a white pixel fails the
            // green limit and is not counted.
            accent += pixel.red() > 230 && pixel.green() < 200 && pixel.blue() < 170;
        }
    }
    // One pixel in from the left edge shows the background of the row.
    QCOMPARE(shot.pixelColor(row.left() + 1, row.center().y()), QColor(Qt::white));
    // Without this a row with no text drawn at all would pass the checks above.
    QVERIFY(accent > 0);
    combo->hidePopup();
}

void TestGroupWidgets::silentRemovalOfTheLastTile()
{
    SubControlPage page;
    page.setControlledDevices(devices(1));
    // A silent removal skips the question and also the rule that one tile has to stay, so the page
    // ends up empty with no page, no button and current page 0.
    emit page.controllerAt(0)->removeController(true);
    QCOMPARE(page.tileCount(), 0);
    QCOMPARE(page.pageCount(), 0);
    QCOMPARE(page.currentPage(), 0);
    QVERIFY(page.pageButtons().isEmpty());
}

void TestGroupWidgets::remainingTimeText_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("ahead") << qint64(86400 + 2 * 3600 + 3 * 60 + 4) << true << "1d 2h 3min 4s";
    // Each part carries its own sign: 3605 s is 1 h 0 min 5 s, which gives -1h and -5s, while
    // parts that are zero show no sign.
    QTest::newRow("an hour and 5 s ago") << qint64(-3605) << true << "0d -1h 0min -5s";
    // 303 s is 5 * 60 + 3, so the minutes and the seconds are both negative.
    QTest::newRow("303 s ago") << qint64(-303) << true << "0d 0h -5min -3s";
    // The offset is ignored in this row; an invalid expiry time must read as zero in every part.
    QTest::newRow("invalid") << qint64(0) << false << "0d 0h 0min 0s";
}

void TestGroupWidgets::remainingTimeText()
{
    QFETCH(qint64, offset);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    // A fixed time passed in as "now" keeps the expected texts independent of the clock.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    const QDateTime expiry = valid ? now.addSecs(offset) : QDateTime();
    QCOMPARE(SubController::remainingTimeText(expiry, now), text);
}

void TestGroupWidgets::remainingTimeStaysOnOneLine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::newRow("first tile size") << SubController::kInitialWidth << true;
    // Integer division: (1000 - 90) / 4 gives a tile 227 pixels wide.
    QTest::newRow("group window of 1000 px") << (1000 - 90) / 4 << true;
    QTest::newRow("narrow tile") << 100 << false;
}

// A long rental's remaining time fits its tile on one line under the status line: smaller when
// needed, cut with an ellipsis only in a tile too narrow for that.
void TestGroupWidgets::remainingTimeStaysOnOneLine()
{
    QFETCH(int, width);
    QFETCH(bool, whole);
    SubController tile;
    tile.onResizeSubController(QSize(width, 282));
    StreamingData data = device(2, false);
    // 123 days, 23 hours and 3599 s, which is 59 min 59 s. The seconds run down while the test
    // works, so the pattern below leaves them open, and starting at 59 keeps the minutes from
    // changing.
    data.expireTime = QDateTime::currentDateTime().addSecs(123 * 86400 + 23 * 3600 + 3599);
    tile.setStreamingData(data);
    tile.show();

    const QLabel* label = tile.statusLabel();
    QCOMPARE(label->width(), width);
    // A QLabel does not tell how many lines its text wraps to, so the same HTML is laid out again
    // with the label's font and width. The margin is set to 0 because a QTextDocument adds one by
    // default, which would narrow the lines.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    document.setTextWidth(label->contentsRect().width());
    // Asking for the size makes the document lay itself out; the line counts read below depend on
    // that.
    document.size();
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block that wraps has more than one line, so lines are counted and not blocks.
        lines += block.layout()->lineCount();
    }
    // One line for the status and one for the remaining time; a third would mean that one of them
    // wrapped.
    QCOMPARE(lines, 2);
    QVERIFY(document.size().height() <= label->height());
    const QString shown = document.toPlainText();
    // In the narrow tile the status line may be cut as well, so just its first word is expected
    // there.
    QVERIFY2(shown.startsWith(whole ? QStringLiteral("Could not connect") : QStringLiteral("Could")),
             qPrintable(shown));
    QCOMPARE(shown.contains(QRegularExpression(QStringLiteral("Remaining time: 123d 2\\dh 59min \\d+s"))),
             whole);
    // U+2026 is the ellipsis: it must appear in the narrow tile and must be absent where the text
    // fits whole.
    QCOMPARE(shown.contains(QChar(0x2026)), !whole);
}

void TestGroupWidgets::tileWithoutConnectionValuesStartsNoStream()
{
    int created = 0;
    SubController tile;
    // Counts how often a stream is created. The factory has to be set before the record, as
    // setting a connectable record starts the stream at once.
    tile.streamController()->setDataSourceFactory([&created](int id, SWDataSourceListener* listener) {
        ++created;
        return std::make_shared<RecordingDataSource>(id, listener);
    });
    tile.setStreamingData(device(2, false));
    QCOMPARE(created, 0);
    QCOMPARE(tile.status(), SubController::Status::Unavailable);
    QVERIFY(tile.statusLabel()->text().contains(QStringLiteral("Could not connect")));
    QVERIFY(!tile.streamController()->videoSize().isValid());
    // Mirrored input to it is dropped.
    tile.onSubControlTouchEvent(0, 0.5f, 0.5f);

    // The same tile then gets a connectable record, which must take it out of Unavailable and
    // create exactly one stream.
    tile.setStreamingData(device(3));
    QCOMPARE(created, 1);
    QCOMPARE(tile.status(), SubController::Status::Connecting);
    QVERIFY(tile.nameLabel()->text().contains(QStringLiteral("Phone 3")));
}

void TestGroupWidgets::tileStatusFollowsTheConnection()
{
    // Filled by the factory when the tile starts its stream. The test then plays the part of the
    // data source and reports states and play information through it.
    SWDataSourceListener* listener = nullptr;
    SubController tile;
    tile.streamController()->setDataSourceFactory([&listener](int id, SWDataSourceListener* l) {
        listener = l;
        return std::make_shared<RecordingDataSource>(id, l);
    });
    tile.setStreamingData(device(2));
    QVERIFY(listener);
    listener->onConnectionStateChanged(SWDataSourceListener::StateConnected, 0);
    QTRY_COMPARE(tile.status(), SubController::Status::Connected);
    // It takes kStaleReports reports with 0 fps to turn a connected tile into NoPicture; a single
    // report with frames brings it back to Connected. Connected is awaited first, so the reports
    // count against a running connection.
    for (int i = 0; i < SubController::kStaleReports; ++i) {
        listener->onPlayInfo(R"({"delayTime": 3, "fps": 0})");
    }
    QTRY_COMPARE(tile.status(), SubController::Status::NoPicture);
    QVERIFY(tile.statusLabel()->text().contains(QStringLiteral("No new picture")));
    listener->onPlayInfo(R"({"delayTime": 3, "fps": 5})");
    QTRY_COMPARE(tile.status(), SubController::Status::Connected);
    listener->onConnectionStateChanged(SWDataSourceListener::StateReconnecting, -1);
    QTRY_COMPARE(tile.status(), SubController::Status::Reconnecting);
    QVERIFY(tile.statusLabel()->text().contains(QStringLiteral("Reconnecting")));
}

void TestGroupWidgets::hoverPanelAndActions()
{
    SubController tile;
    tile.setStreamingData(device(2, false));
    tile.show();
    QVERIFY(!tile.hoverPanel()->isVisible());
    // The enter and leave events are sent by hand, so the test does not depend on where the mouse
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&tile, &enter);
    QVERIFY(tile.hoverPanel()->isVisible());

    QSignalSpy master(&tile, &SubController::setAsMainController);
    QSignalSpy restart(&tile, &SubController::restartController);
    QSignalSpy remove(&tile, &SubController::removeController);
    QSignalSpy single(&tile, &SubController::openSingleController);
    const QList<QPushButton*> buttons = tile.hoverPanel()->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 4);
    for (QPushButton* button : buttons) {
        button->click();
    }
    // Four buttons and four signals: each click must lead to one action.
    QCOMPARE(master.count() + restart.count() + remove.count() + single.count(), 4);
    // The button sends false, the variant that asks before it removes; true is for silent removal.
    QCOMPARE(remove.first().first().toBool(), false);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    QVERIFY(!tile.hoverPanel()->isVisible());
    tile.onResizeSubController(QSize(200, 300));
    QCOMPARE(tile.size(), QSize(200, 300));
    // QRect::bottom() is top + height - 1, so 299 means that the status label ends on the last
    // pixel row of a tile 300 high.
    QCOMPARE(tile.statusLabel()->geometry().bottom(), 299);
}

void TestGroupWidgets::masterVideoSize_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("video");
    // The width is the same in both orientations; the height alone follows the picture. The sizes
    // hold for the fixed 382 x 660 master used below.
    QTest::newRow("portrait") << int(Portrait) << QSize(347, 624);
    QTest::newRow("landscape") << int(Landscape) << QSize(347, 197);
}

void TestGroupWidgets::masterVideoSize()
{
    QFETCH(int, orientation);
    QFETCH(QSize, video);
    MainController master;
    master.setFixedSize(382, 660);
    master.show();
    master.onScreenRotation(ScreenOrientation(orientation));
    QCOMPARE(master.videoView()->size(), video);
    // A repeated notice changes nothing, even after the view was sized otherwise.
    master.videoView()->setFixedSize(100, 100);
    master.onScreenRotation(ScreenOrientation(orientation));
    QCOMPARE(master.videoView()->size(), QSize(100, 100));
}

void TestGroupWidgets::setAsMasterSwapsRecords()
{
    MainController master;
    SubController tile;
    // One factory serves both ends, so the swap restarts streams on recording sources and needs no
    // network.
    auto factory = [](int id, SWDataSourceListener* l) {
        return std::make_shared<RecordingDataSource>(id, l);
    };
    master.streamController()->setDataSourceFactory(factory);
    tile.streamController()->setDataSourceFactory(factory);
    master.setStreamingData(device(1));
    tile.setStreamingData(device(2));
    // The master takes the tile's record and the tile takes the master's, so afterwards device 2
    // is the master and device 1 is the tile.
    master.setAsMaster(&tile);
    QCOMPARE(master.serviceId(), device(2).serviceId);
    QCOMPARE(master.nameLabel()->text(), QStringLiteral("Phone 2"));
    QCOMPARE(tile.serviceId(), device(1).serviceId);
    QVERIFY(tile.nameLabel()->text().contains(QStringLiteral("Phone 1")));
    // The tile also shows the pay mode next to the name, and its label must be rebuilt from the
    // record it received.
    QVERIFY(tile.nameLabel()->text().contains(QStringLiteral("month")));
    QVERIFY(tile.statusLabel()->text().contains(QStringLiteral("Connecting")));
    // A valid video size shows that the master has a stream for its new record; a tile without a
    // stream has an invalid one.
    QVERIFY(master.streamController()->videoSize().isValid());
}

void TestGroupWidgets::saveGroupNameLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    // A fragment of the tip for a wrong length. Names of 1 to 50 characters are accepted, so the
    // rows test 0, 1, 50 and 51.
    const QString length = QStringLiteral("name length");
    QTest::newRow("empty") << QString() << length;
    QTest::newRow("one") << QStringLiteral("a") << QString();
    QTest::newRow("fifty") << QString(50, QLatin1Char('x')) << QString();
    QTest::newRow("fifty-one") << QString(51, QLatin1Char('x')) << length;
    // Three spaces have a valid length but are refused with a tip of their own, while spaces
    // around other text are accepted.
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("only spaces");
    QTest::newRow("spaces kept around a name") << QStringLiteral(" Farm ") << QString();
}

void TestGroupWidgets::saveGroupNameLength()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);
    // An empty tip in the table marks a name that must be accepted.
    const bool accepted = tip.isEmpty();
    QWidget window;
    window.resize(1260, 720);
    auto* dialog = new SaveGroupDialog(&window);
    window.show();
    dialog->show();
    QSignalSpy saved(dialog, &SaveGroupDialog::saveGroup);
    dialog->nameField()->setText(name);
    dialog->onConfirmBtnClicked();
    QCOMPARE(saved.count(), accepted ? 1 : 0);
    if (accepted) {
        // The name is passed on exactly as typed: " Farm " keeps its outer spaces.
        QCOMPARE(saved.first().first().toString(), name);
    }
    // Accepting closes the dialog; a refused name keeps it open with the tip showing, so the user
    // can correct it.
    QCOMPARE(dialog->isVisible(), !accepted);
    QVERIFY2(accepted ? dialog->tipLabel()->text().isEmpty() : dialog->tipLabel()->text().contains(tip),
             qPrintable(dialog->tipLabel()->text()));
}

void TestGroupWidgets::removeQuestionShowsWhole_data()
{
    QTest::addColumn<QString>("language");
    for (const char* language : {"en_US", "zh_CN", "zh_TW", "ja_JP", "ko_KR"}) {
        QTest::newRow(language) << QString::fromLatin1(language);
    }
}

void TestGroupWidgets::removeQuestionShowsWhole()
{
    QFETCH(QString, language);
    QTranslator translator;
    // The translation files are looked up below KAVIO_BIN_DIR, so that variable must be set for
    // the test; if a file cannot be loaded the test fails here and does not measure English text
    // instead.
    QVERIFY(translator.load(language, qEnvironmentVariable("KAVIO_BIN_DIR") + "/res/translations/kavio"));
    // Installed just while the dialog is built, which is when it takes its texts. Removing it
    // again keeps the language from reaching later tests.
    QCoreApplication::installTranslator(&translator);
    QWidget window;
    window.resize(1260, 720);
    auto* dialog = new RemoveDeviceDialog(&window);
    QCoreApplication::removeTranslator(&translator);
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("questionLabel"));
    QVERIFY(label);
    // Shows that the translation was really used and kept: apart from en_US no label may start
    // with the English question.
    QVERIFY(language == QLatin1String("en_US") || !label->text().startsWith(QStringLiteral("Are you sure")));
    // Every line of the question fits the label, and the label and the buttons fit the panel.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                           Qt::AlignCenter | Qt::TextWordWrap, label->text());
    // The space needed was measured at the label's own width with word wrap and ample height. Too
    // much width means a word that cannot be broken, too much height means more lines than the
    // label can show.
    QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
             qPrintable(QStringLiteral("%1 needs %2 x %3, has %4 x %5")
                            .arg(label->text())
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(label->width())
                            .arg(label->height())));
    QWidget* panel = label->parentWidget();
    dialog->show();
    // Direct children only, because geometry() is relative to the parent and a deeper widget could
    // not be compared with the panel's rectangle.
    for (auto* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
}

void TestGroupWidgets::saveGroupKeepsTextAndClearsTip()
{
    QWidget window;
    auto* dialog = new SaveGroupDialog(&window);
    window.show();
    dialog->show();
    // Confirming with the field still empty is refused and sets the tip that the following steps
    // look for.
    dialog->onConfirmBtnClicked();
    QVERIFY(dialog->tipLabel()->text().contains(QStringLiteral("name length")));
    dialog->nameField()->setText(QStringLiteral("Farm"));
    // Cancel just hides the dialog. Shown again, the same object still has the typed name and the
    // old tip; the tip goes away with the next accepted confirmation.
    dialog->onCancelBtnClicked();
    QVERIFY(!dialog->isVisible());
    dialog->show();
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("Farm"));
    QVERIFY(dialog->tipLabel()->text().contains(QStringLiteral("name length")));
    dialog->onConfirmBtnClicked();
    QVERIFY(dialog->tipLabel()->text().isEmpty());
}

// Provides main() with an application object, which must exist before the tests create widgets.
QTEST_MAIN(TestGroupWidgets)
#include "tst_groupwidgets.moc"
