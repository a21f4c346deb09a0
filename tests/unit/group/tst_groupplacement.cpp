#include "group/groupcontroller.h"
#include "group/subcontrolpage.h"
#include "session/singlecontroller.h"
#include "widgets/highdpi.h"
#include "widgets/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace {

// A member record without connection values: its tile starts no stream.
QList<StreamingData> tiles(int count)
{
    QList<StreamingData> records;
    for (int i = 0; i < count; ++i) {
        StreamingData data;
        data.serviceId = QString::number(100002 + i);
        data.aliasName = QStringLiteral("Phone %1").arg(i + 2);
        records.append(data);
    }
    return records;
}

GroupController* openWindow()
{
    auto* window = new GroupController;
    window->subControlPage()->setControlledDevices(tiles(5));
    window->show();
    moveToScreenCenter(window);
    return window;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// Run on a display of its own; at a scale factor of 2 on a 192 dpi display the logical screen is a
// quarter of the display's size in each direction, smaller than the window's own size.
class TestGroupPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void windowFitsTheScreen();
    void placeIsRememberedAndKeptOnScreen_data();
    void placeIsRememberedAndKeptOnScreen();
    void deviceWindowsArePlacedPerDevice();
};

void TestGroupPlacement::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestGroupPlacement::init()
{
    QFile::remove(WindowPlacement::settingsFile());
}

void TestGroupPlacement::windowFitsTheScreen()
{
    QScopedPointer<GroupController> window(openWindow());
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QVERIFY2(available().width() < 1260 && available().height() < 720,
                 "the screen is larger than the window's own size");
    }
    QVERIFY2(available().contains(window->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(window->x())
                                                                      .arg(window->y())
                                                                      .arg(window->width())
                                                                      .arg(window->height())));
    for (QWidget* part : {static_cast<QWidget*>(window->subControlPage())}) {
        QVERIFY(window->rect().contains(QRect(part->mapTo(window.data(), QPoint()), part->size())));
    }
}

void TestGroupPlacement::placeIsRememberedAndKeptOnScreen_data()
{
    QTest::addColumn<QPoint>("leftAt");
    QTest::addColumn<bool>("samePlace");
    QTest::newRow("where it was") << QPoint(40, 30) << true;
    QTest::newRow("on a screen that is gone") << QPoint(5000, 3000) << false;
}

// A group window opens where the last one was closed, wholly on a screen that exists.
void TestGroupPlacement::placeIsRememberedAndKeptOnScreen()
{
    QFETCH(QPoint, leftAt);
    QFETCH(bool, samePlace);
    QPointer<GroupController> first(openWindow());
    QVERIFY(QTest::qWaitForWindowExposed(first.data()));
    if (first->size() == available().size()) {
        QSKIP("the window fills the screen; there is no other place to remember");
    }
    const QPoint place = available().topLeft() + leftAt;
    first->move(place);
    QTRY_COMPARE(first->pos(), place);
    first->close();
    QTRY_VERIFY(first.isNull());

    QScopedPointer<GroupController> second(openWindow());
    QVERIFY(QTest::qWaitForWindowExposed(second.data()));
    QVERIFY(available().contains(second->geometry()));
    QCOMPARE(second->pos() == place, samePlace);
}

// Each device's window opens where that device's window was closed, and fits the screen. Nothing
// answers the windows' requests; their placement does not wait for one.
void TestGroupPlacement::deviceWindowsArePlacedPerDevice()
{
    const auto open = [](const QString& serviceId) {
        auto* window = new SingleController;
        window->applyDevice(serviceId);
        window->show();
        moveToScreenCenter(window);
        return window;
    };
    QScopedPointer<SingleController> first(open(QStringLiteral("100001")));
    QVERIFY(QTest::qWaitForWindowExposed(first.data()));
    QVERIFY(available().contains(first->geometry()));
    if (first->width() * 2 > available().width()) {
        QSKIP("no room for two places side by side");
    }
    const QPoint place = available().topLeft() + QPoint(20, 10);
    first->move(place);
    QTRY_COMPARE(first->pos(), place);
    first->hide();
    first.reset();

    QScopedPointer<SingleController> other(open(QStringLiteral("100002")));
    QVERIFY(QTest::qWaitForWindowExposed(other.data()));
    QVERIFY(other->pos() != place);
    QScopedPointer<SingleController> again(open(QStringLiteral("100001")));
    QVERIFY(QTest::qWaitForWindowExposed(again.data()));
    QCOMPARE(again->pos(), place);
}

int main(int argc, char* argv[])
{
    // As the client starts.
    HighDpi::configure();
    QApplication app(argc, argv);
    TestGroupPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groupplacement.moc"
