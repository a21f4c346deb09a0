/*
 * Exercises the widgets around the device's picture: the function bar and its buttons' tips, the
 * standby, loading and reconnect surfaces, and the SVG artwork they may draw on. Clicks and hover
 * events are sent to real widgets, and the outcome is read from signals, geometry, label texts or
 * grabbed pixels. Tables of rows cover the artwork, the bar's buttons, the two orientations and
 * the painted surfaces. Widgets made with new belong to a parent on the stack, which destroys them
 * when the test returns.
 */
#include "session/loadingpage.h"
#include "session/menubar.h"
#include "session/reconnectwidget.h"
#include "session/standbywidget.h"
#include "session/videoview.h"
#include "widgets/kabubble.h"
#include "widgets/menubutton.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QtTest>

class TestSessionWidgets : public QObject
{
    Q_OBJECT

private slots:
    void artworkResolves_data();
    void artworkResolves();
    void menuButtons_data();
    void menuButtons();
    void menuBarNeverTakesFocus();
    void menuButtonTip();
    void standbyButtonsOnlySignal();
    void standbyLayoutFollowsOrientation_data();
    void standbyLayoutFollowsOrientation();
    void loadingPagePlays();
    void surfacesPaintOverTheirWindow_data();
    void surfacesPaintOverTheirWindow();
    void reconnectingCountsFromTheLastPicture();
};

// Three of the icons are listed both with and without the slash after the colon, so both spellings
// of a resource path have to resolve.
void TestSessionWidgets::artworkResolves_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path :
         {":/icon/svg/emitHome.svg", ":/icon/svg/volumeUp.svg", ":/icon/svg/volumeDown.svg",
          ":/icon/svg/snapshot.svg", ":icon/svg/switchScreen.svg", ":icon/svg/key.svg",
          ":icon/svg/useLastConfig.svg", ":/icon/svg/switchScreen.svg", ":/icon/svg/key.svg",
          ":/icon/svg/useLastConfig.svg"}) {
        QTest::newRow(path) << QString(path);
    }
}

void TestSessionWidgets::artworkResolves()
{
    QFETCH(QString, path);
    QVERIFY(QFile::exists(path));
    // Existing is not enough: the renderer also has to parse the content as SVG.
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
}

// The index is a position in the bar's button list, with the help button added at the end as 12.
// The signal is the one a click must emit, where "none" matches no signal at all, and a key code
// of -1 means there is no argument to check.
void TestSessionWidgets::menuButtons_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("keyCode");
    QTest::newRow("home") << 0 << "Home page"
                          << "functionBtnClicked" << 172;
    QTest::newRow("volume up") << 1 << "Volume up"
                               << "functionBtnClicked" << 115;
    QTest::newRow("volume down") << 2 << "Volume down"
                                 << "functionBtnClicked" << 114;
    QTest::newRow("capture") << 3 << "Screen capture"
                             << "screenCaptureBtnClicked" << -1;
    QTest::newRow("rotate") << 4 << "Screen Rotate"
                            << "screenRotateBtnClicked" << -1;
    QTest::newRow("key editing") << 5 << "Key editing"
                                 << "keyboardMapBtnClicked" << -1;
    QTest::newRow("apply binding") << 6 << "Apply Key Binding with One Click"
                                   << "applyKeyBindingBtnClicked" << -1;
    QTest::newRow("mapping switch") << 7 << "Key mapping is on: switch it off (Ctrl+Alt+K)"
                                    << "mappingToggleClicked" << -1;
    QTest::newRow("record") << 8 << "Record screen (Ctrl+Alt+R)"
                            << "recordBtnClicked" << -1;
    QTest::newRow("sound") << 9 << "Mute sound"
                           << "soundBtnClicked" << -1;
    // The macro buttons are driven by the window's MacroControl; the bar emits nothing for them.
    QTest::newRow("macro record") << 10 << "Record a macro (Ctrl+Alt+M)"
                                  << "none" << -1;
    QTest::newRow("macro play") << 11 << "Play a macro (Ctrl+Alt+P)"
                                << "none" << -1;
    QTest::newRow("shortcut list") << 12 << "Keyboard shortcuts (F1)"
                                   << "helpBtnClicked" << -1;
}

void TestSessionWidgets::menuButtons()
{
    QFETCH(int, index);
    QFETCH(QString, tip);
    QFETCH(QString, signal);
    QFETCH(int, keyCode);
    // A new bar for each row keeps an earlier click from changing the state, and with it the tip,
    // that the next row expects.
    MenuBar bar;
    QVector<MenuButton*> buttons = bar.buttons();
    buttons.append(bar.helpButton());
    // Twelve buttons from the list plus the help button; a button added to the bar shifts the
    // indexes in the table, and this count catches it.
    QCOMPARE(buttons.size(), 13);
    MenuButton* button = buttons[index];
    QCOMPARE(button->tipText(), tip);
    QVERIFY(!button->icon().isNull() || !button->text().isEmpty());

    QSignalSpy function(&bar, &MenuBar::functionBtnClicked);
    QSignalSpy capture(&bar, &MenuBar::screenCaptureBtnClicked);
    QSignalSpy rotate(&bar, &MenuBar::screenRotateBtnClicked);
    QSignalSpy keyEditing(&bar, &MenuBar::keyboardMapBtnClicked);
    QSignalSpy apply(&bar, &MenuBar::applyKeyBindingBtnClicked);
    QSignalSpy record(&bar, &MenuBar::recordBtnClicked);
    QSignalSpy sound(&bar, &MenuBar::soundBtnClicked);
    QSignalSpy mapping(&bar, &MenuBar::mappingToggleClicked);
    QSignalSpy help(&bar, &MenuBar::helpBtnClicked);
    QTest::mouseClick(button, Qt::LeftButton);
    // The counts are taken after the click under the names used in the table, so one loop can
    // compare them all.
    const QMap<QString, int> counts{{"functionBtnClicked", function.size()},
                                    {"screenCaptureBtnClicked", capture.size()},
                                    {"screenRotateBtnClicked", rotate.size()},
                                    {"keyboardMapBtnClicked", keyEditing.size()},
                                    {"applyKeyBindingBtnClicked", apply.size()},
                                    {"recordBtnClicked", record.size()},
                                    {"soundBtnClicked", sound.size()},
                                    {"mappingToggleClicked", mapping.size()},
                                    {"helpBtnClicked", help.size()}};
    // The expected signal must come exactly once and the others not at all. For "volume up" that
    // is one functionBtnClicked and eight zeros; for "macro play" it is nine zeros.
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        QCOMPARE(it.value(), it.key() == signal ? 1 : 0);
    }
    if (keyCode >= 0) {
        // The first argument of the first emission, for instance 115 for "volume up". The check
        // above has made sure that this emission exists.
        QCOMPARE(function[0][0].toInt(), keyCode);
    }
}

void TestSessionWidgets::menuBarNeverTakesFocus()
{
    MenuBar bar;
    // With this policy neither a click nor the Tab key moves the keyboard focus to the bar, so
    // typing keeps going where it went before.
    QCOMPARE(bar.focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar.width(), 50);
    // The search covers the bar's whole tree, so it also reaches buttons that the button list
    // might leave out.
    const auto buttons = bar.findChildren<MenuButton*>();
    for (MenuButton* button : buttons) {
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->size(), QSize(45, 45));
    }
}

void TestSessionWidgets::menuButtonTip()
{
    QWidget host;
    host.resize(200, 200);
    auto* button = new MenuButton(&host);
    button->move(120, 40);
    button->setTipText("Volume up");
    host.show();
    // The tip's place is compared in screen coordinates, so the host has to be on the screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    KaBubble* bubble = button->bubble();
    QCOMPARE(bubble->height(), 32);
    // The bubble is 32 wider than its text, so a width of just 32 would mean that it was measured
    // without any.
    QVERIFY(bubble->width() > 32);
    QLabel* tip = bubble->contentWidget()->findChild<QLabel*>();
    QCOMPARE(tip->text(), QString("Volume up"));
    // The tip is drawn in the font its bubble was measured with, so the whole text fits.
    QCOMPARE(bubble->width(), tip->fontMetrics().horizontalAdvance("Volume up") + 32);

    // The events are sent straight to the button, so the result does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    QVERIFY(bubble->isVisible());
    const QPoint global = host.mapToGlobal(button->pos());
    // The bubble's right edge meets the button's left edge, and it is centred on the button's
    // height of 45: (45 - 32) / 2 is 6 in whole pixels.
    QCOMPARE(bubble->pos(), QPoint(global.x() - bubble->width(), global.y() + (45 - 32) / 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!bubble->isVisible());

    // The guard becomes null when the bubble is destroyed. The wait allows for a deletion that
    // only happens once the event loop runs.
    QPointer<KaBubble> guard(bubble);
    delete button;
    QTRY_VERIFY(guard.isNull());
}

void TestSessionWidgets::standbyButtonsOnlySignal()
{
    QWidget view;
    view.resize(360, 640);
    auto* standby = new StandbyWidget(&view);
    // The overlay takes its parent's size when it is made, so the view has to be resized before
    // that.
    QCOMPARE(standby->size(), QSize(360, 640));
    QVERIFY(standby->isHidden());
    // Stays on top of the video, but as a child of the view, not a window of its own.
    QVERIFY(!standby->isWindow());
    QVERIFY(standby->windowFlags() & Qt::WindowStaysOnTopHint);
    view.show();
    standby->show();
    QSignalSpy resume(standby, &StandbyWidget::sigResumeBtnClicked);
    QSignalSpy exit(standby, &StandbyWidget::sigExitBtnClicked);
    QPushButton* exitButton = nullptr;
    QPushButton* resumeButton = nullptr;
    const auto buttons = standby->findChildren<QPushButton*>();
    // Whatever is not "Exit device" counts as the resume button, which is why its text is checked
    // after the loop.
    for (QPushButton* button : buttons) {
        (button->text() == "Exit device" ? exitButton : resumeButton) = button;
    }
    QVERIFY(exitButton != nullptr && resumeButton != nullptr);
    QCOMPARE(resumeButton->text(), QString("Resume use"));
    QTest::mouseClick(exitButton, Qt::LeftButton);
    QCOMPARE(exit.size(), 1);
    QCOMPARE(resume.size(), 0);
    // The exit click closes and hides nothing by itself; acting on the signal is left to whoever
    // receives it.
    QVERIFY(view.isVisible());
    QVERIFY(standby->isVisible());
    QTest::mouseClick(resumeButton, Qt::LeftButton);
    QCOMPARE(resume.size(), 1);
}

void TestSessionWidgets::standbyLayoutFollowsOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("iconSize");
    QTest::newRow("landscape") << int(Landscape) << QSize(640, 360) << 93;
    QTest::newRow("portrait") << int(Portrait) << QSize(360, 640) << 70;
}

void TestSessionWidgets::standbyLayoutFollowsOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(int, iconSize);
    QWidget view;
    // The overlay is made at portrait size in both rows, so the landscape row goes through a real
    // change of size and orientation.
    view.resize(360, 640);
    StandbyWidget* standby = new StandbyWidget(&view);
    view.resize(size);
    // The new size is set before the orientation, as the label widths are then compared with that
    // size.
    standby->setFixedSize(size);
    standby->setOrientation(ScreenOrientation(orientation));
    QCOMPARE(standby->orientation(), ScreenOrientation(orientation));
    // Top to bottom: spacer, icon, text, "Resume use", spacer, "Exit device", note; nothing else.
    QLayout* layout = standby->layout();
    // The count is taken after the orientation was set, so items left over from an earlier
    // arrangement would show as more than seven.
    QCOMPARE(layout->count(), 7);
    // Landscape has 360 pixels of height instead of 640, so both spacers shrink: 20 instead of 120
    // here, and 32 instead of 160 below.
    QCOMPARE(layout->itemAt(0)->spacerItem()->sizeHint().height(), orientation == Landscape ? 20 : 120);
    QCOMPARE(layout->itemAt(4)->spacerItem()->sizeHint().height(), orientation == Landscape ? 32 : 160);
    QCOMPARE(qobject_cast<QPushButton*>(layout->itemAt(3)->widget())->text(), QString("Resume use"));
    QCOMPARE(qobject_cast<QPushButton*>(layout->itemAt(5)->widget())->text(), QString("Exit device"));
    // Labels are found in the order in which they became children: the icon first, then the two
    // texts, which span the full width.
    const auto labels = standby->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 3);
    QCOMPARE(labels[0]->size(), QSize(iconSize, iconSize));
    QVERIFY(!labels[0]->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(labels[1]->width(), size.width());
    QCOMPARE(labels[2]->width(), size.width());
}

void TestSessionWidgets::loadingPagePlays()
{
    LoadingPage page;
    QVERIFY(page.movie()->isValid());
    // The page was never shown, so the animation has to start when the page is made.
    QCOMPARE(page.movie()->state(), QMovie::Running);
    // Without a cache the movie does not keep its decoded frames in memory.
    QCOMPARE(page.movie()->cacheMode(), QMovie::CacheNone);
    QVERIFY(page.findChild<QLabel*>() != nullptr);
}

void TestSessionWidgets::surfacesPaintOverTheirWindow_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QColor>("expected");
    // Each lies as a child on a magenta window; a corner shows what the surface itself paints.
    QTest::newRow("video view before the first frame") << "video" << QColor(Qt::white);
    QTest::newRow("loading page") << "loading" << QColor("#F5F7FA");
    QTest::newRow("function bar") << "bar" << QColor(28, 28, 46);
    // Black at alpha 122 over magenta (200, 0, 200).
    QTest::newRow("standby overlay") << "standby" << QColor(104, 0, 104);
}

// The magenta is unlike all the expected colours, so a surface that paints nothing of its own
// fails its row.
void TestSessionWidgets::surfacesPaintOverTheirWindow()
{
    QFETCH(QString, surface);
    QFETCH(QColor, expected);
    QWidget window;
    // The window must fill itself with the palette's colour, or there would be no known background
    // behind a translucent surface.
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(200, 0, 200));
    window.setPalette(palette);
    window.resize(360, 640);
    QWidget* child = nullptr;
    if (surface == "video") {
        child = new VideoView(&window);
    } else if (surface == "loading") {
        child = new LoadingPage(&window);
    } else if (surface == "bar") {
        child = new MenuBar(&window);
    } else {
        // The overlay gets a plain view between itself and the window. That view is sized first
        // because the overlay copies its size, and it has no filled background, so the magenta
        // shows through.
        auto* view = new QWidget(&window);
        view->resize(window.size());
        child = new StandbyWidget(view);
    }
    // The bar is limited to a narrow width and keeps it; the other surfaces fill the window's 360.
    child->resize(child->maximumWidth() < 360 ? child->maximumWidth() : 360, 640);
    // The standby overlay starts hidden, so showing the window alone would not bring it up.
    child->show();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    const QColor corner = image.pixelColor(3, 3);
    // Two steps of tolerance per channel absorb the rounding of the blend.
    QVERIFY2(qAbs(corner.red() - expected.red()) <= 2 && qAbs(corner.green() - expected.green()) <= 2 &&
                 qAbs(corner.blue() - expected.blue()) <= 2,
             qPrintable(corner.name()));
}

// The overlay counts from when the picture froze, which the window tells it, and gives up that
// much sooner; a second report while it counts does not restart the count.
void TestSessionWidgets::reconnectingCountsFromTheLastPicture()
{
    QWidget view;
    ReconnectWidget overlay(&view);
    overlay.setGiveUpMs(3000);
    QSignalSpy gaveUp(&overlay, &ReconnectWidget::sigGaveUp);
    // 2500 ms are already gone, so the count starts at 2 whole seconds and only about 500 ms
    // remain of the 3000.
    overlay.streamDown(2500);
    QCOMPARE(overlay.state(), ReconnectWidget::State::Reconnecting);
    QCOMPARE(overlay.secondsDown(), 2);
    bool shown = false;
    for (const QLabel* label : overlay.findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("Connection lost 2 s ago");
    QVERIFY(shown);
    overlay.streamDown(0);
    // Had the second report restarted the count, this would be 0.
    QCOMPARE(overlay.secondsDown(), 2);
    // The wait runs the event loop for the overlay's timer; giving up is due well before the
    // timeout.
    QTRY_COMPARE_WITH_TIMEOUT(gaveUp.count(), 1, 3000);
    QCOMPARE(overlay.state(), ReconnectWidget::State::Unreachable);
    // Retry counts a new drop from the moment it was asked for.
    overlay.restart();
    QCOMPARE(overlay.secondsDown(), 0);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestSessionWidgets)
#include "tst_sessionwidgets.moc"
