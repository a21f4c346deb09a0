#include "session/loadingpage.h"
#include "session/menubar.h"
#include "session/menubutton.h"
#include "session/standbywidget.h"
#include "widgets/kabubble.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSvgRenderer>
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
};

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
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
}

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
}

void TestSessionWidgets::menuButtons()
{
    QFETCH(int, index);
    QFETCH(QString, tip);
    QFETCH(QString, signal);
    QFETCH(int, keyCode);
    MenuBar bar;
    const auto buttons = bar.findChildren<MenuButton*>();
    QCOMPARE(buttons.size(), 7);
    MenuButton* button = buttons[index];
    QCOMPARE(button->tipText(), tip);
    QVERIFY(!button->icon().isNull());

    QSignalSpy function(&bar, &MenuBar::functionBtnClicked);
    QSignalSpy capture(&bar, &MenuBar::screenCaptureBtnClicked);
    QSignalSpy rotate(&bar, &MenuBar::screenRotateBtnClicked);
    QSignalSpy keyEditing(&bar, &MenuBar::keyboardMapBtnClicked);
    QSignalSpy apply(&bar, &MenuBar::applyKeyBindingBtnClicked);
    QTest::mouseClick(button, Qt::LeftButton);
    const QMap<QString, int> counts{{"functionBtnClicked", function.size()},
                                    {"screenCaptureBtnClicked", capture.size()},
                                    {"screenRotateBtnClicked", rotate.size()},
                                    {"keyboardMapBtnClicked", keyEditing.size()},
                                    {"applyKeyBindingBtnClicked", apply.size()}};
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        QCOMPARE(it.value(), it.key() == signal ? 1 : 0);
    }
    if (keyCode >= 0) {
        QCOMPARE(function[0][0].toInt(), keyCode);
    }
}

void TestSessionWidgets::menuBarNeverTakesFocus()
{
    MenuBar bar;
    QCOMPARE(bar.focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar.width(), 50);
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
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    KaBubble* bubble = button->bubble();
    QCOMPARE(bubble->height(), 32);
    QVERIFY(bubble->width() > 32);
    QCOMPARE(bubble->contentWidget()->findChild<QLabel*>()->text(), QString("Volume up"));

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    QVERIFY(bubble->isVisible());
    const QPoint global = host.mapToGlobal(button->pos());
    QCOMPARE(bubble->pos(), QPoint(global.x() - bubble->width(), global.y() + (45 - 32) / 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!bubble->isVisible());

    QPointer<KaBubble> guard(bubble);
    delete button;
    QTRY_VERIFY(guard.isNull());
}

void TestSessionWidgets::standbyButtonsOnlySignal()
{
    QWidget view;
    view.resize(360, 640);
    auto* standby = new StandbyWidget(&view);
    QCOMPARE(standby->size(), QSize(360, 640));
    QVERIFY(standby->isHidden());
    view.show();
    standby->show();
    QSignalSpy resume(standby, &StandbyWidget::sigResumeBtnClicked);
    QSignalSpy exit(standby, &StandbyWidget::sigExitBtnClicked);
    QPushButton* exitButton = nullptr;
    QPushButton* resumeButton = nullptr;
    const auto buttons = standby->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        (button->text() == "Exit device" ? exitButton : resumeButton) = button;
    }
    QVERIFY(exitButton != nullptr && resumeButton != nullptr);
    QCOMPARE(resumeButton->text(), QString("Resume use"));
    QTest::mouseClick(exitButton, Qt::LeftButton);
    QCOMPARE(exit.size(), 1);
    QCOMPARE(resume.size(), 0);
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
    view.resize(360, 640);
    StandbyWidget* standby = new StandbyWidget(&view);
    view.resize(size);
    standby->setFixedSize(size);
    standby->setOrientation(ScreenOrientation(orientation));
    QCOMPARE(standby->orientation(), ScreenOrientation(orientation));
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
    QCOMPARE(page.movie()->state(), QMovie::Running);
    QCOMPARE(page.movie()->cacheMode(), QMovie::CacheNone);
    QVERIFY(page.findChild<QLabel*>() != nullptr);
}

QTEST_MAIN(TestSessionWidgets)
#include "tst_sessionwidgets.moc"
