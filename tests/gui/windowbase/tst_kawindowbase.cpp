/*
 * Checks a frameless-style window base and its title bar by sending synthetic mouse and key events
 * and reading back geometry, state and pixels. Data slots supply rows of input and expected
 * values, and the test slot of the matching name builds a fresh window or bar for each row. The
 * geometry cases rest on one relation: outer size is content size plus a 10 px margin on every
 * side. Window positions may settle late, so those checks retry, while sizes and flags set by an
 * event are mostly compared at once.
 */
#include "widgets/elidedlabel.h"
#include "widgets/katitlebarbase.h"
#include "widgets/kawindowbase.h"

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A derived window as the real ones are: it sets its content size and applies it.
class TestWindow : public KaWindowBase
{
public:
    explicit TestWindow(const QSize& content)
    {
        // The content size must be stored before updateWindowSize() runs, because that call
        // derives the outer size from it: 400 x 300 becomes 420 x 320.
        m_contentSize = content;
        updateWindowSize();
    }
    void setContent(const QSize& size)
    {
        m_contentSize = size;
        updateWindowSize();
    }
};

// Delivers one event synchronously, so the widget's state can be checked on the next line. The
// real pointer is not moved; the widget sees just the positions carried by the event.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Hover at `from`, press the left button there, move by `delta` with the button held, release.
void dragBy(QWidget* w, const QPoint& from, const QPoint& delta)
{
    // Mapped once, before any event is sent. A left or top drag moves the window, and mapping
    // again for the release would add that shift to the global position.
    const QPoint global = w->mapToGlobal(from);
    QMouseEvent hover(QEvent::MouseMove, from, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &hover);
    QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, from + delta, global + delta, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + delta, global + delta, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Falls back to the primary screen when the point lies on no screen, since screenAt() then returns
// null.
QRect availableAt(const QPoint& pos)
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
}

} // namespace

// Lets the pointer travel through a test data column and QFETCH. The macro has to stand outside
// any namespace, as it specialises a Qt template.
Q_DECLARE_METATYPE(const QMetaObject*)

class TestKaWindowBase : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in declaration order and calls a slot ending in _data first
    // to fill the table for its namesake. Renaming one of a pair without the other breaks that
    // link.
    void resizeZone_data();
    void resizeZone();
    void edgeDrag_data();
    void edgeDrag();
    void maximizeAndRestore();
    void dragToRestore_data();
    void dragToRestore();
    void buttonTypes_data();
    void buttonTypes();
    void shortcutTogglesOnlyFullTitleBar();
    void centresOnPrimaryScreen();
    void closeButtonSignalsThenCloses();
    void artworkLoads_data();
    void artworkLoads();
    void paintsMarginAndContent();
    void titleBarContents();
    void titleGivesWayWhenNarrow_data();
    void titleGivesWayWhenNarrow();
    void interfaceOrder_data();
    void interfaceOrder();
};

// Zones are sums of edge bits: left 1, right 2, top 4, bottom 8. A corner adds its two edges, so
// top-right is 4 + 2 = 6 and bottom-left is 8 + 1 = 9.
void TestKaWindowBase::resizeZone_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("cursor");

    // Window 420 x 320: content 400 x 300 inside a 10 px margin.
    const int arrow = Qt::ArrowCursor;
    QTest::newRow("left") << QPoint(5, 150) << false << 1 << int(Qt::SizeHorCursor);
    // Pins the edge of the band: x = 10 still resizes, while the "content" row at x = 11 does not.
    QTest::newRow("left band inner edge") << QPoint(10, 150) << false << 1 << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(415, 150) << false << 2 << int(Qt::SizeHorCursor);
    QTest::newRow("top") << QPoint(200, 0) << false << 4 << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << QPoint(200, 319) << false << 8 << int(Qt::SizeVerCursor);
    QTest::newRow("top-left") << QPoint(3, 3) << false << 5 << int(Qt::SizeFDiagCursor);
    // Both coordinates are inside their bands here, 412 on the right and 8 at the top, so the zone
    // is a corner and the cursor diagonal.
    QTest::newRow("top-right") << QPoint(412, 8) << false << 6 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << QPoint(8, 312) << false << 9 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << QPoint(419, 319) << false << 10 << int(Qt::SizeFDiagCursor);
    QTest::newRow("content") << QPoint(11, 150) << false << 0 << arrow;
    QTest::newRow("centre") << QPoint(200, 150) << false << 0 << arrow;
    // The same points as "left" and "bottom-right", but locking the size must give zone 0 and a
    // plain arrow, so no resize is offered.
    QTest::newRow("locked edge") << QPoint(5, 150) << true << 0 << arrow;
    QTest::newRow("locked corner") << QPoint(419, 319) << true << 0 << arrow;
}

void TestKaWindowBase::resizeZone()
{
    // QFETCH looks a column up by the variable's name and type, so both must agree with the
    // addColumn() calls.
    QFETCH(QPoint, point);
    QFETCH(bool, locked);
    QFETCH(int, zone);
    QFETCH(int, cursor);

    TestWindow w(QSize(400, 300));
    w.setSizeLocked(locked);
    w.move(100, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The points in the table are chosen for this outer size; with any other size the right and
    // bottom rows would miss their bands.
    QCOMPARE(w.size(), QSize(420, 320));

    sendMouse(&w, QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    QCOMPARE(w.resizeZone(), zone);
    QCOMPARE(int(w.cursor().shape()), cursor);

    sendMouse(&w, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    // A press starts a resize exactly when the preceding hover found an edge; in the content or on
    // a locked window it must not.
    QCOMPARE(w.isResizing(), zone != 0);
    sendMouse(&w, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!w.isResizing());
    // Release resets the zone even though the pointer has not left the edge. The second half
    // therefore begins with a new hover.
    QCOMPARE(w.resizeZone(), 0);

    // A drag also ends at the first move without the left button (its release went elsewhere).
    sendMouse(&w, QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    sendMouse(&w, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&w, QEvent::MouseMove, point + QPoint(1, 1), Qt::NoButton, Qt::NoButton);
    QVERIFY(!w.isResizing());
    // The 1 px move arrives without a held button, so it ends the drag and must not be applied as
    // a resize step.
    QCOMPARE(w.size(), QSize(420, 320));
}

// Each row gives the drag and three results: the content size, the outer size and how far the
// window's top-left corner travels. A ratio of -1.0 leaves width and height independent, and the
// minimum applies to the outer size.
void TestKaWindowBase::edgeDrag_data()
{
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("moveOnEdge");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QSize>("newContent");
    QTest::addColumn<QSize>("newSize");
    QTest::addColumn<QPoint>("moved");

    const QSize c(400, 300);
    const QSize none(0, 0);
    // Points in the margin of the 420 x 320 window.
    const QPoint l(5, 150), r(415, 150), t(200, 5), b(200, 315);
    const QPoint tl(5, 5), tr(415, 5), bl(5, 315), br(415, 315);

    // Dragging left by 40 widens the content from 400 to 440 and shifts the window by -40, which
    // keeps the right edge in place. The 7 px of vertical travel is ignored on a side edge.
    QTest::newRow("left") << c << none << -1.0 << true << l << QPoint(-40, 7) << QSize(440, 300)
                          << QSize(460, 320) << QPoint(-40, 0);
    QTest::newRow("right") << c << none << -1.0 << true << r << QPoint(50, 20) << QSize(450, 300)
                           << QSize(470, 320) << QPoint(0, 0);
    // Dragging the top edge down shrinks the window: 300 - 30 = 270 content, 290 outer, and the
    // top moves down 30 so the bottom edge stays put.
    QTest::newRow("top") << c << none << -1.0 << true << t << QPoint(9, 30) << QSize(400, 270)
                         << QSize(420, 290) << QPoint(0, 30);
    QTest::newRow("bottom") << c << none << -1.0 << true << b << QPoint(0, 25) << QSize(400, 325)
                            << QSize(420, 345) << QPoint(0, 0);
    // Both axes act at once: 10 px right narrows the content to 390, 20 px up raises its height to
    // 320, and the position takes the whole delta.
    QTest::newRow("top-left") << c << none << -1.0 << true << tl << QPoint(10, -20) << QSize(390, 320)
                              << QSize(410, 340) << QPoint(10, -20);
    QTest::newRow("top-right") << c << none << -1.0 << true << tr << QPoint(10, 10) << QSize(410, 290)
                               << QSize(430, 310) << QPoint(0, 10);
    QTest::newRow("bottom-left") << c << none << -1.0 << true << bl << QPoint(-10, 10) << QSize(410, 310)
                                 << QSize(430, 330) << QPoint(-10, 0);
    QTest::newRow("bottom-right") << c << none << -1.0 << true << br << QPoint(20, 30) << QSize(420, 330)
                                  << QSize(440, 350) << QPoint(0, 0);
    // With moving switched off the size changes as in "left", but the position is kept, so the
    // extra 40 px appear on the right.
    QTest::newRow("left without moving") << c << none << -1.0 << false << l << QPoint(-40, 0)
                                         << QSize(440, 300) << QSize(460, 320) << QPoint(0, 0);
    QTest::newRow("top without moving") << c << none << -1.0 << false << t << QPoint(0, 30) << QSize(400, 270)
                                        << QSize(420, 290) << QPoint(0, 0);

    // With an aspect ratio one dimension follows the other; corners never move the window.
    QTest::newRow("ratio left") << QSize(400, 200) << none << 2.0 << true << QPoint(5, 100)
                                << QPoint(-100, 40) << QSize(500, 250) << QSize(520, 270) << QPoint(-100, 0);
    // The dragged edge sets the height, 200 + 50 = 250, and the width follows as 250 * 2.0 = 500.
    // The 30 px of sideways travel has no effect.
    QTest::newRow("ratio top") << QSize(400, 200) << none << 2.0 << true << QPoint(200, 5) << QPoint(30, -50)
                               << QSize(500, 250) << QSize(520, 270) << QPoint(0, -50);
    QTest::newRow("ratio bottom") << QSize(400, 200) << none << 2.0 << true << QPoint(200, 215)
                                  << QPoint(0, 10) << QSize(420, 210) << QSize(440, 230) << QPoint(0, 0);
    // At a ratio corner the horizontal travel decides: 600 + 60 = 660, then 660 / 1.5 = 440. The
    // 99 px of vertical travel is dropped.
    QTest::newRow("ratio top-left") << QSize(600, 400) << none << 1.5 << true << QPoint(5, 5)
                                    << QPoint(-60, 99) << QSize(660, 440) << QSize(680, 460) << QPoint(0, 0);
    QTest::newRow("ratio top-right") << QSize(600, 400) << none << 1.5 << true << QPoint(615, 5)
                                     << QPoint(30, -99) << QSize(630, 420) << QSize(650, 440) << QPoint(0, 0);
    QTest::newRow("ratio bottom-left")
        << QSize(600, 400) << none << 1.5 << true << QPoint(5, 415) << QPoint(30, 50) << QSize(570, 380)
        << QSize(590, 400) << QPoint(0, 0);
    // 302 / 3.0 is about 100.67 and the height is cut to 100, not rounded to 101.
    QTest::newRow("ratio truncates") << QSize(300, 100) << none << 3.0 << true << QPoint(315, 50)
                                     << QPoint(2, 0) << QSize(302, 100) << QSize(322, 120) << QPoint(0, 0);

    // The position rules compare the minimum (outer) size with the content size: 300 px to the right on
    // a 1200 px content with minimum 1000 moves the window 200 px and leaves it 1000 px wide.
    QTest::newRow("left against minimum")
        << QSize(1200, 800) << QSize(1000, 720) << -1.0 << true << QPoint(5, 400) << QPoint(300, 0)
        << QSize(900, 800) << QSize(1000, 820) << QPoint(200, 0);
    // The content height becomes 300 - 150 = 150, but the outer height stops at the minimum of 200
    // instead of 170. The window moves by 300 - 200 = 100, not by the 150 dragged.
    QTest::newRow("top against minimum") << c << QSize(0, 200) << -1.0 << true << t << QPoint(0, 150)
                                         << QSize(400, 150) << QSize(420, 200) << QPoint(0, 100);
}

void TestKaWindowBase::edgeDrag()
{
    QFETCH(QSize, content);
    QFETCH(QSize, minimum);
    QFETCH(double, ratio);
    QFETCH(bool, moveOnEdge);
    QFETCH(QPoint, from);
    QFETCH(QPoint, delta);
    QFETCH(QSize, newContent);
    QFETCH(QSize, newSize);
    QFETCH(QPoint, moved);

    TestWindow w(content);
    w.setMinimumSize(minimum);
    w.setAspectRatio(ratio);
    w.setMoveOnEdgeResize(moveOnEdge);
    const QPoint start(120, 140);
    w.move(start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The position must have settled before the drag, because dragBy() maps its points to global
    // coordinates from it and the final check adds the move to start.
    QTRY_COMPARE(w.pos(), start);

    dragBy(&w, from, delta);
    QCOMPARE(w.contentSize(), newContent);
    QCOMPARE(w.size(), newSize);
    QTRY_COMPARE(w.pos(), start + moved);
    QVERIFY(!w.isResizing());
}

void TestKaWindowBase::maximizeAndRestore()
{
    TestWindow w(QSize(400, 300));
    const QPoint start(150, 120);
    w.move(start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.pos(), start);
    const QRect available = availableAt(start);

    // The buttons are found by object name, so these names are part of what the title bar must
    // keep.
    auto* maxButton = w.titleBar()->findChild<QPushButton*>(QStringLiteral("btnMax"));
    auto* restoreButton = w.titleBar()->findChild<QPushButton*>(QStringLiteral("btnRestore"));
    QVERIFY(maxButton && restoreButton);
    QVERIFY(restoreButton->isHidden());

    QTest::mouseClick(maxButton, Qt::LeftButton);
    QVERIFY(w.isMaximizedByTitleBar());
    QVERIFY(maxButton->isHidden());
    QVERIFY(!restoreButton->isHidden());
    QCOMPARE(w.contentSize(), available.size());
    // The content area lies exactly on the available area; the margins lie outside it.
    QTRY_COMPARE(QRect(w.pos() + QPoint(10, 10), w.contentSize()), available);
    QCOMPARE(w.size(), available.size() + QSize(20, 20));
    // The stored rectangle mixes two measures: the position of the outer window and the size of
    // the content. Restoring has to add the margins again to get from 400 x 300 back to 420 x 320.
    QCOMPARE(w.titleBar()->restoreInfo(), QRect(start, QSize(400, 300)));

    QTest::mouseClick(restoreButton, Qt::LeftButton);
    QVERIFY(!w.isMaximizedByTitleBar());
    QVERIFY(!maxButton->isHidden());
    QVERIFY(restoreButton->isHidden());
    QCOMPARE(w.contentSize(), QSize(400, 300));
    QCOMPARE(w.size(), QSize(420, 320));
    QTRY_COMPARE(w.pos(), start);
    // Maximising and restoring must leave the layout margins at 10, or later size calculations
    // would no longer match the painted margin.
    const QMargins m = w.mainLayout()->contentsMargins();
    QCOMPARE(m, QMargins(10, 10, 10, 10));
}

void TestKaWindowBase::dragToRestore_data()
{
    QTest::addColumn<bool>("rightHalf");
    QTest::newRow("right half") << true;
    QTest::newRow("left half") << false;
}

void TestKaWindowBase::dragToRestore()
{
    QFETCH(bool, rightHalf);

    TestWindow w(QSize(400, 300));
    w.move(200, 150);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.titleBar()->onBtnMaxClicked();
    const QRect available = availableAt(QPoint(200, 150));
    KaTitleBarBase* bar = w.titleBar();
    // The grab point below is a fraction of the bar's width, so the layout must first have
    // stretched the bar across the available area.
    QTRY_COMPARE(bar->width(), available.width());

    QSignalSpy restored(bar, &KaTitleBarBase::btnRestoreClicked);
    // Picks a point clearly in one half of the bar. On a 1920 px wide bar that is x = 1440 or x =
    // 480, and the half decides where the restored window lands.
    const QPoint grab(rightHalf ? bar->width() * 3 / 4 : bar->width() / 4, 20);
    const QPoint delta(6, 4);
    // While maximised the content starts at the corner of the available area, and so does the bar,
    // so global positions can be built from that corner plus the grab point.
    const QPoint global(available.x() + grab.x(), available.y() + grab.y());
    QMouseEvent press(QEvent::MouseButtonPress, grab, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, grab + delta, global + delta, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grab + delta, global + delta, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);

    QCOMPARE(restored.count(), 1);
    QVERIFY(!w.isMaximizedByTitleBar());
    QCOMPARE(w.contentSize(), QSize(400, 300));
    QCOMPARE(w.size(), QSize(420, 320));
    // Flush with the right end of the former title bar, or at the origin; then moved by the drag.
    const QPoint restorePos = rightHalf ? QPoint(available.width() - 400, 0) : QPoint(0, 0);
    // For a 1920 px wide area and a grab in the right half, the restored position is 1920 - 400 =
    // 1520, and the drag then adds (6, 4) to give (1526, 4).
    QTRY_COMPARE(w.pos(), restorePos + delta);
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("btnMax"))->isHidden());
    QVERIFY(bar->findChild<QPushButton*>(QStringLiteral("btnRestore"))->isHidden());

    // A second move of the same drag only moves the restored window.
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &move);
    QCOMPARE(restored.count(), 1);
    // Press and move are the same event objects with the same global positions, so they add
    // another (6, 4) to the position reached before.
    QTRY_COMPARE(w.pos(), restorePos + 2 * delta);
}

void TestKaWindowBase::buttonTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("close") << 1 << "close";
    QTest::newRow("min close") << 2 << "min close";
    QTest::newRow("min max close") << 3 << "min max close";
    // The value 7 is reported back by buttonType(), yet the visible buttons are the same as for 3.
    QTest::newRow("other value is stored only") << 7 << "min max close";
}

void TestKaWindowBase::buttonTypes()
{
    QFETCH(int, type);
    QFETCH(QString, shown);

    KaTitleBarBase bar;
    bar.setButtonType(type);
    QCOMPARE(bar.buttonType(), type);
    QStringList visible;
    for (const char* name : {"min", "max", "restore", "close"}) {
        // Upper-cases the first letter and appends the rest, so "min" gives "btnMin". The brackets
        // matter: name + 1 has to be pointer arithmetic that skips the first character.
        const QString objectName = QStringLiteral("btn") + QChar::fromLatin1(name[0]).toUpper() + (name + 1);
        auto* button = bar.findChild<QPushButton*>(objectName);
        QVERIFY2(button, qPrintable(objectName));
        QCOMPARE(button->size(), QSize(40, 40));
        // The bar is never shown, so isVisible() would be false for every button. isHidden() tells
        // whether the button itself was hidden.
        if (!button->isHidden()) {
            visible << QString::fromLatin1(name);
        }
    }
    QCOMPARE(visible.join(QLatin1Char(' ')), shown);
}

void TestKaWindowBase::shortcutTogglesOnlyFullTitleBar()
{
    TestWindow w(QSize(400, 300));
    w.move(100, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No window manager under Xvfb: make the window the active one for its shortcuts.
    QApplication::setActiveWindow(&w);
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    KaTitleBarBase* bar = w.titleBar();
    QSignalSpy shortcut(bar, &KaTitleBarBase::sigMaximizeShortcutActivated);

    QTest::keyClick(&w, Qt::Key_F11);
    QCOMPARE(shortcut.count(), 1);
    QVERIFY(w.isMaximizedByTitleBar());
    QTest::keyClick(&w, Qt::Key_F11);
    QCOMPARE(shortcut.count(), 2);
    QVERIFY(!w.isMaximizedByTitleBar());
    QCOMPARE(w.contentSize(), QSize(400, 300));

    bar->setButtonType(KaTitleBarBase::CloseOnly);
    // Created after the two toggles above, so its count starts at zero and covers just the key
    // press that follows.
    QSignalSpy maximised(bar, &KaTitleBarBase::btnMaxClicked);
    QTest::keyClick(&w, Qt::Key_F11);
    // The shortcut signal is still emitted with the close-only bar; what must be missing is the
    // maximise step that normally follows it.
    QCOMPARE(shortcut.count(), 3);
    QCOMPARE(maximised.count(), 0);
    QVERIFY(!w.isMaximizedByTitleBar());
}

void TestKaWindowBase::centresOnPrimaryScreen()
{
    QWidget w;
    // Odd sizes show the integer division: on a 1920 px wide area (1920 - 401) / 2 is 759, not
    // 759.5. The widget is never shown, so pos() can be read without waiting.
    w.resize(401, 301);
    moveToScreenCenter(&w);
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(w.pos(), QPoint(a.x() + (a.width() - 401) / 2, a.y() + (a.height() - 301) / 2));
}

void TestKaWindowBase::closeButtonSignalsThenCloses()
{
    TestWindow w(QSize(300, 200));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy closing(&w, &KaWindowBase::sigCloseBtnClicked);
    QTest::mouseClick(w.titleBar()->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    // The window lives on the stack and is read after closing, so closing may hide it but must not
    // delete it.
    QVERIFY(!w.isVisible());
}

void TestKaWindowBase::artworkLoads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("frames");
    for (const char* name : {"min", "max", "restore", "close"}) {
        QTest::newRow(name) << QStringLiteral(":/icon/svg/%1.svg").arg(QLatin1String(name)) << 1;
    }
    QTest::newRow("application icon") << QStringLiteral(":/icon/kavio.ico") << 6;
    QTest::newRow("loading animation") << QStringLiteral(":/gif/loading.gif") << 12;
}

void TestKaWindowBase::artworkLoads()
{
    QFETCH(QString, path);
    QFETCH(int, frames);
    QImageReader reader(path);
    // Fails when the resource is not built in, and also when Qt has no image plugin for the
    // format, so the test needs the SVG, ICO and GIF readers at run time.
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.imageCount(), frames);
    // Decodes the first image only; the other frames are covered by the count above.
    QVERIFY(!reader.read().isNull());
}

void TestKaWindowBase::paintsMarginAndContent()
{
    TestWindow w(QSize(200, 100));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // grab() renders the window with its children and keeps the alpha channel. The size check
    // below assumes a device pixel ratio of 1, and the pixel positions rely on it.
    const QImage image = w.grab().toImage();
    QCOMPARE(image.size(), QSize(220, 120));

    // The margin is black with alpha 1 (alpha 0 would let the mouse through), cut at rounded corners.
    QCOMPARE(image.pixelColor(4, 60), QColor(0, 0, 0, 1));
    QCOMPARE(image.pixelColor(110, 116), QColor(0, 0, 0, 1));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // The content area has rounded corners too; inside it the background and the title bar.
    QCOMPARE(image.pixelColor(11, 11), QColor(0, 0, 0, 1));
    const QRect bar = w.titleBar()->geometry();
    // Twenty pixels in from the left keeps the sample away from the rounded corner.
    const QPoint onBar(bar.left() + 20, bar.center().y());
    QCOMPARE(image.pixelColor(onBar), QColor(68, 68, 68, 255));
    const QPoint below(onBar.x(), bar.bottom() + 20);
    // Guards the next sample: the content ends at y = 109, so a taller title bar would otherwise
    // push the point towards the bottom corner or margin.
    QVERIFY(below.y() < 100);
    QCOMPARE(image.pixelColor(below), QColor(245, 247, 250, 255));
}

void TestKaWindowBase::titleBarContents()
{
    TestWindow w(QSize(400, 300));
    KaTitleBarBase* bar = w.titleBar();
    bar->setTitle(QStringLiteral("Device 7"), 15, true, QColor(1, 2, 3));
    bar->setTitleIcon(QStringLiteral(":/icon/kavio.ico"), QSize(20, 14));
    auto* custom = new QLabel(QStringLiteral("custom"));
    bar->addCustomWidget(custom);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QLabel* title = nullptr;
    QLabel* icon = nullptr;
    const QList<QLabel*> labels = bar->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // The icon label has no name to search for, so it is found by elimination: not the title
        // text and not the custom label.
        if (label->text() == QLatin1String("Device 7")) {
            title = label;
        } else if (label != custom) {
            icon = label;
        }
    }
    QVERIFY(title && icon);
    QCOMPARE(bar->title(), QStringLiteral("Device 7"));
    QCOMPARE(title->font().pixelSize(), 15);
    QCOMPARE(title->font().weight(), int(QFont::Bold));
    // A colour set for the active group alone would change when the window loses focus, so each
    // group is checked.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(title->palette().color(group, QPalette::WindowText), QColor(1, 2, 3));
    }
    // The picture is stretched to the size asked for; the label itself stays 0 x 0 until sized.
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(20, 14));
    QCOMPARE(icon->size(), QSize(0, 0));
    bar->setTitle(QStringLiteral("Device 7"), 15, false, QColor(1, 2, 3));
    QCOMPARE(title->font().weight(), int(QFont::Normal));

    // Left to right: title, custom area, then the buttons.
    QVERIFY(custom->hasMouseTracking());
    QCOMPARE(custom->parentWidget(), bar);
    int x = title->geometry().right();
    // The cast gives the list a single element type. btnRestore is left out because it is hidden
    // while the window is not maximised.
    for (QWidget* next : {static_cast<QWidget*>(custom), bar->findChild<QWidget*>(QStringLiteral("btnMin")),
                          bar->findChild<QWidget*>(QStringLiteral("btnMax")),
                          bar->findChild<QWidget*>(QStringLiteral("btnClose"))}) {
        QVERIFY(next);
        // QRect::right() is x + width - 1, so widgets that touch still pass: a 40 px button at 280
        // ends at 319 and its neighbour starts at 320.
        QVERIFY2(next->x() > x, qPrintable(next->objectName()));
        x = next->geometry().right();
    }
    QCOMPARE(bar->findChild<QWidget*>(QStringLiteral("btnClose"))->geometry().right(), bar->width() - 1);
}

// The tools take 120 px and three 40 px buttons another 120. A width of 500 leaves at most 260 px
// for the title, 330 leaves at most 90.
void TestKaWindowBase::titleGivesWayWhenNarrow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    QTest::newRow("room for all") << 500 << false;
    QTest::newRow("narrow") << 330 << true;
}

// A long device name in a narrow window is cut with "…"; the tools beside it keep their place.
void TestKaWindowBase::titleGivesWayWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, cut);
    const QString name = QStringLiteral("A rather long device name");
    TestWindow w(QSize(width, 300));
    KaTitleBarBase* bar = w.titleBar();
    bar->setTitle(name, 14, true, Qt::white);
    auto* tools = new QWidget;
    tools->setFixedSize(120, 30);
    bar->addCustomWidget(tools);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    auto* title = bar->findChild<ElidedLabel*>();
    QVERIFY(title);
    QTRY_VERIFY(title->geometry().right() < tools->geometry().left());
    QCOMPARE(tools->width(), 120);
    // Only the displayed text is shortened; text() must go on returning the full name.
    QCOMPARE(title->text(), name);
    if (cut) {
        QVERIFY2(title->shownText().endsWith(QChar(0x2026)), qPrintable(title->shownText()));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->shownText()) <= title->contentsRect().width());
    } else {
        QCOMPARE(title->shownText(), name);
    }
}

// Signatures are in the normalised form moc stores, so a const reference parameter appears as
// plain QSize.
void TestKaWindowBase::interfaceOrder_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("KaWindowBase") << &KaWindowBase::staticMetaObject
                                  << QStringList{"sigCloseBtnClicked()",       "updateWindowSize()",
                                                 "setFixedContentSize(QSize)", "setAspectRatio(double)",
                                                 "setSizeLocked(bool)",        "onBtnMinClicked()",
                                                 "onBtnMaxClicked()",          "onBtnRestoreClicked()",
                                                 "onBtnCloseClicked()"};
    QTest::newRow("KaTitleBarBase") << &KaTitleBarBase::staticMetaObject
                                    << QStringList{"btnMinClicked()",
                                                   "btnMaxClicked()",
                                                   "btnRestoreClicked()",
                                                   "btnCloseClicked()",
                                                   "sigMaximizeShortcutActivated()",
                                                   "onBtnMaxClicked()",
                                                   "onBtnRestoreClicked()",
                                                   "onMaximizeShortcutActivated()"};
}

// Signals, then slots, in the order derived windows and the documentation rely on.
void TestKaWindowBase::interfaceOrder()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, expected);
    QStringList own;
    // Starting at methodOffset() skips the methods inherited from Qt classes.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        own << QString::fromLatin1(meta->method(i).methodSignature());
    }
    // Compares the whole list, so adding, renaming or reordering a signal or slot in either class
    // requires the same change in the table.
    QCOMPARE(own, expected);
}

QTEST_MAIN(TestKaWindowBase)
#include "tst_kawindowbase.moc"
