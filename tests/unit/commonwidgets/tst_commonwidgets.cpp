/*
 * Drives the shared widgets with key, mouse, hover and input method events and compares what they
 * show with geometry, pixels, text and signals worked out here. Where a widget needs a parent, the
 * test makes its own window with makeWindow and puts the widget under it. Changes that take time
 * are polled with the QTRY macros while the event loop runs. Expected text sizes come from the
 * font metrics of the running system, so they hold with other fonts. The tests that check the
 * keyboard focus need their window to become active first.
 */
#include "widgets/accessiblenames.h"
#include "widgets/kabubble.h"
#include "widgets/kacombobox.h"
#include "widgets/kacomboboxeditableitem.h"
#include "widgets/kacomboboxlistview.h"
#include "widgets/kamaskdialog.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/kaslider.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(QMargins)

namespace {

// The font the expected text sizes are measured with: the application's default family at a given
// pixel size, 14 for the toast and 12 for the slider's tip.
QFont pixelFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

// A shown top-level window at a known place, the parent the widgets are used over.
std::unique_ptr<QWidget> makeWindow(const QRect& geometry = QRect(100, 80, 800, 600))
{
    // The caller owns the window, and widgets created with it as parent are deleted with it; that
    // is why the tests use plain new for them.
    auto window = std::make_unique<QWidget>();
    window->setGeometry(geometry);
    window->show();
    return window;
}

// The smallest overlay: a 200 x 100 panel 40 px down, with a field to type into.
class MaskOverlay : public KaMaskDialog
{
public:
    // The field sits in the panel and the panel in the overlay, so a key the field does not use
    // can travel up to the dialog.
    explicit MaskOverlay(QWidget* parent) : KaMaskDialog(parent)
    {
        panel = new QWidget(this);
        panel->resize(200, 100);
        field = new QLineEdit(panel);
        setPanel(panel, 40);
    }
    QWidget* panel = nullptr;
    QLineEdit* field = nullptr;
};

} // namespace

// QtTest calls the slot ending in _data first and then the test once for each row; tests without
// such a slot run once.
class TestCommonWidgets : public QObject
{
    Q_OBJECT

private slots:
    void accessibleNamesFromToolTips_data();
    void accessibleNamesFromToolTips();
    void accessibleNamesFollowRetranslation();
    void toastGeometry_data();
    void toastGeometry();
    void toastLifetime();
    void toastOutlivedByItsAnimations();
    void toastsStackWithoutOverlap();

    void bubbleMargins_data();
    void bubbleMargins();
    void bubbleArrowCentreKeptAfterResize();

    void maskDialogResult_data();
    void maskDialogResult();
    void maskFollowsItsParent_data();
    void maskFollowsItsParent();
    void maskEscapeReturnsTheFocus_data();
    void maskEscapeReturnsTheFocus();

    void sliderBubbleGeometry_data();
    void sliderBubbleGeometry();
    void sliderHiddenBubbleFollowsValue();

    void comboScrollsToTopAfterClear();
    void comboRenameInPlace_data();
    void comboRenameInPlace();
    void comboSetEditingTwiceActsOnce();
    void comboInputMethodReachesRenamedRow();
    void comboRowPaintsHoverAndOutline();

    void serviceTextShownAsPlainText_data();
    void serviceTextShownAsPlainText();
};

// The window width decides where the text wraps: at 800 px the toast's own limit counts, at 360
// and 427 px the room in the window does.
void TestCommonWidgets::toastGeometry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("wraps");
    const QString longText("The device could not be applied for because the service is busy; "
                           "please try again in a few minutes or pick another device.");
    QTest::newRow("one word") << "Saved" << 800 << false;
    QTest::newRow("long text") << longText << 800 << true;
    // A device window is narrower than the widest toast: the text wraps inside it.
    QTest::newRow("long text, narrow window") << longText << 360 << true;
    QTest::newRow("saved path, device window")
        << QString("Recording saved to /home/someone/Videos/Screen recording 2026-12-19 00.03.47.mp4") << 427
        << true;
}

void TestCommonWidgets::toastGeometry()
{
    QFETCH(QString, text);
    QFETCH(int, windowWidth);
    QFETCH(bool, wraps);

    auto window = makeWindow(QRect(100, 80, windowWidth, 600));
    QPointer<KaToast> toast = new KaToast(window.get());
    toast->showMessage(text, 3);

    // The widest text is 450 px, or what the window leaves after 16 px at each side and 12 px of
    // padding: 450 for a width of 800, 360 - 32 - 12 = 316 and 427 - 32 - 12 = 383.
    const int wrapWidth = qMin(450, windowWidth - 2 * 16 - 12);
    QCOMPARE(KaToast::textWidthOver(window.get()), wrapWidth);
    const QFontMetrics metrics(pixelFont(14));
    const QRect expected =
        metrics.boundingRect(QRect(0, 0, wrapWidth, QWIDGETSIZE_MAX), Qt::TextWordWrap, text);
    QCOMPARE(toast->size(), QSize(expected.width() + 12, expected.height() + 8));
    if (wraps) {
        QVERIFY(toast->width() <= wrapWidth + 12);
        QVERIFY(toast->height() >= 2 * metrics.lineSpacing());
    } else {
        // One line as the layout sets it (Qt 6's metrics.height() is a pixel less than that line).
        const QRect oneLine = metrics.boundingRect(QRect(0, 0, wrapWidth, QWIDGETSIZE_MAX), Qt::TextWordWrap,
                                                   QStringLiteral("X"));
        QCOMPARE(toast->height(), oneLine.height() + 8);
        QVERIFY(toast->width() < wrapWidth);
    }
    QVERIFY(toast->width() <= window->width() - 2 * 16);
    // A toast is a window of its own, so its place is in screen coordinates: over a window at x
    // 100 and 800 px wide, a 60 px toast starts at 100 + 370 = 470, and y is 80 + 50 = 130.
    QCOMPARE(toast->pos(), QPoint(window->x() + (window->width() - toast->width()) / 2, window->y() + 50));
    QVERIFY(toast->isVisible());
    QVERIFY(toast->isWindow());
}

void TestCommonWidgets::toastLifetime()
{
    auto window = makeWindow();
    // The toast deletes itself when its time is over, so the pointer must be able to turn null.
    QPointer<KaToast> toast = new KaToast(window.get());
    QElapsedTimer clock;
    // Started before the message is shown, so each measured time can only be too long, which suits
    // lower bounds.
    clock.start();
    toast->showMessage("Copied", 2);

    QVERIFY(toast->isVisible());
    QVERIFY(toast->windowOpacity() < 0.5);
    // The pointer is tested on each poll, because a slow machine may miss the state and find the
    // toast already deleted.
    QTRY_VERIFY_WITH_TIMEOUT(toast && toast->windowOpacity() == 1.0, 5000);
    const qint64 fadedIn = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(toast && toast->windowOpacity() < 1.0, 5000);
    const qint64 fadeOutStarted = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(!toast, 5000);
    const qint64 gone = clock.elapsed();

    // Order and lower bounds only: fade in over about a second, fade out after the given two
    // seconds, gone about a second later (coarse timers may fire slightly early).
    QVERIFY2(fadedIn >= 900, qPrintable(QString::number(fadedIn)));
    QVERIFY2(fadeOutStarted >= 1900, qPrintable(QString::number(fadeOutStarted)));
    QVERIFY2(gone >= 2850, qPrintable(QString::number(gone)));
    QVERIFY(window->isVisible());
}

void TestCommonWidgets::toastOutlivedByItsAnimations()
{
    // The window closes while its toast fades in: the running animation must let go of it.
    auto window = makeWindow();
    QPointer<KaToast> toast = new KaToast(window.get());
    toast->showMessage("Closing", 3);
    // Waits until the fade has really begun; otherwise there might be no running animation to
    // test.
    QTRY_VERIFY(toast->windowOpacity() > 0.0);
    window.reset();
    // Deleting the parent deletes the toast at once, before any event is handled.
    QVERIFY(!toast);

    // A second toast's whole life is the barrier: the first one's animation has run out by then.
    auto other = makeWindow();
    QPointer<KaToast> barrier = new KaToast(other.get());
    barrier->showMessage("Barrier", 0);
    // The event loop runs during this wait, so a step of the old animation that still touched the
    // deleted toast would show up here.
    QTRY_VERIFY_WITH_TIMEOUT(!barrier, 10000);
}

namespace {

// The shown toasts over `window`, top to bottom.
QList<KaToast*> toastsOver(const QWidget* window)
{
    QList<KaToast*> toasts;
    // Toasts keep their window as parent although they are top-level, which tells one window's
    // toasts from another's; a closed toast waiting for its deletion is left out as not visible.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* toast = qobject_cast<KaToast*>(widget);
        if (toast && toast->parentWidget() == window && toast->isVisible()) {
            toasts.append(toast);
        }
    }
    // The list of top-level widgets has no useful order, so the position on the screen gives it.
    std::sort(toasts.begin(), toasts.end(), [](KaToast* a, KaToast* b) { return a->y() < b->y(); });
    return toasts;
}

// Each toast centred over `window`, the first 50 px below its top, each one under the one before.
void verifyStacked(const QWidget* window, const QList<KaToast*>& toasts)
{
    // For a window at y 80 the first toast is at 130; if it is 26 px high its bottom() is 155, and
    // the next one starts at 156 plus the spacing.
    int y = window->y() + 50;
    for (KaToast* toast : toasts) {
        // A failed QCOMPARE leaves only this helper; the test is marked as failed but the caller
        // goes on.
        QCOMPARE(toast->pos(), QPoint(window->x() + (window->width() - toast->width()) / 2, y));
        y = toast->geometry().bottom() + 1 + KaToast::kStackSpacing;
    }
}

} // namespace

// A toast shown while others are still up over the same window goes below them; closing one moves
// the rest up; a window never holds more than a few; another window's toasts are not moved.
void TestCommonWidgets::toastsStackWithoutOverlap()
{
    // At 427 px the long message wraps, so the stack has toasts of different heights and a fixed
    // step between them would not do.
    auto window = makeWindow(QRect(100, 80, 427, 700));
    auto other = makeWindow(QRect(600, 80, 400, 300));
    QPointer<KaToast> first = new KaToast(window.get());
    first->showMessage("Sent photo.jpg to the phone", 3);
    QPointer<KaToast> second = new KaToast(window.get());
    second->showMessage("Recording saved to /home/someone/Videos/Screen recording 2026-12-19 00.03.47.mp4",
                        3);
    // Shown between the second and third toast, so one stack shared by both windows would show up
    // in its position or in theirs.
    auto* elsewhere = new KaToast(other.get());
    elsewhere->showMessage("Copied", 3);
    QPointer<KaToast> third = new KaToast(window.get());
    third->showMessage("Saved", 3);

    QCOMPARE(toastsOver(window.get()), (QList<KaToast*>{first, second, third}));
    verifyStacked(window.get(), toastsOver(window.get()));
    QCOMPARE(elsewhere->pos().y(), other->y() + 50);

    // The rest must move up within close() itself: no event is handled before the check.
    first->close();
    QCOMPARE(toastsOver(window.get()), (QList<KaToast*>{second, third}));
    verifyStacked(window.get(), toastsOver(window.get()));

    QPointer<KaToast> fourth = new KaToast(window.get());
    fourth->showMessage("Operated successfully", 3);
    QPointer<KaToast> fifth = new KaToast(window.get());
    fifth->showMessage("Operated successfully", 3);
    // Four toasts would now be up, so the oldest, the second, has been taken away; the two equal
    // messages each keep a toast of their own.
    QCOMPARE(toastsOver(window.get()), (QList<KaToast*>{third, fourth, fifth}));
    verifyStacked(window.get(), toastsOver(window.get()));
    // A closed toast leaves the stack at once but may be deleted only later, through the event
    // loop.
    QTRY_VERIFY(!first && !second);
    QCOMPARE(elsewhere->pos().y(), other->y() + 50);
}

// The side with the arrow gets 7 px, and the other three get 2 px.
void TestCommonWidgets::bubbleMargins_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QMargins>("margins");
    QTest::newRow("left") << 0 << QMargins(7, 2, 2, 2);
    QTest::newRow("top") << 1 << QMargins(2, 7, 2, 2);
    QTest::newRow("right") << 2 << QMargins(2, 2, 7, 2);
    QTest::newRow("bottom") << 3 << QMargins(2, 2, 2, 7);
    // An unknown side keeps the margins of the previous direction (set to bottom first below).
    QTest::newRow("unknown") << 4 << QMargins(2, 2, 2, 7);
}

void TestCommonWidgets::bubbleMargins()
{
    QFETCH(int, direction);
    QFETCH(QMargins, margins);

    KaBubble bubble;
    bubble.setDirection(3);
    bubble.setDirection(direction);
    // Even an unknown direction is stored as given; only the margins stay as they were.
    QCOMPARE(bubble.direction(), direction);
    QCOMPARE(bubble.layout()->contentsMargins(), margins);
    QCOMPARE(bubble.layout()->count(), 1);
    QCOMPARE(bubble.layout()->itemAt(0)->widget(), bubble.contentWidget());
}

void TestCommonWidgets::bubbleArrowCentreKeptAfterResize()
{
    KaBubble bubble;
    bubble.setColor(QColor(48, 49, 51));
    bubble.setDirection(3);
    bubble.resize(100, 40);
    // -1 means that no arrow place is fixed yet; the first paint sets it to the middle, 100 / 2 =
    // 50.
    QCOMPARE(bubble.arrowPosition(), -1);

    QImage first = bubble.grab().toImage();
    QCOMPARE(bubble.arrowPosition(), 50);
    // The tip area just above the bottom edge is painted at the centre and empty far from it.
    QVERIFY(qAlpha(first.pixel(50, 38)) > 0);
    QCOMPARE(qAlpha(first.pixel(20, 38)), 0);

    // Twice the width moves the middle to 100, but the arrow stays at 50, so the row near the tip
    // is painted there and empty at the new middle.
    bubble.resize(200, 40);
    const QImage second = bubble.grab().toImage();
    QCOMPARE(bubble.arrowPosition(), 50);
    QVERIFY(qAlpha(second.pixel(50, 38)) > 0);
    QCOMPARE(qAlpha(second.pixel(100, 38)), 0);
    // The body fills the whole width above the arrow.
    QVERIFY(qAlpha(second.pixel(150, 20)) > 0);

    // An unknown side paints nothing at all.
    bubble.setDirection(7);
    // In ARGB32 the alpha of each pixel can be read directly; checking them all also catches a
    // body painted without its arrow.
    const QImage none = bubble.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < none.height(); ++y) {
        for (int x = 0; x < none.width(); ++x) {
            QCOMPARE(qAlpha(none.pixel(x, y)), 0);
        }
    }
}

void TestCommonWidgets::maskDialogResult_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("close") << "Close" << int(QDialog::Rejected);
    QTest::newRow("confirm") << "Confirm" << int(QDialog::Accepted);
}

void TestCommonWidgets::maskDialogResult()
{
    QFETCH(QString, button);
    QFETCH(int, result);

    auto window = makeWindow(QRect(50, 50, 900, 640));
    // The dialog is expected to delete itself by the time exec() returns, so it is created with
    // new and watched by a QPointer.
    QPointer<KaMaskTipsDialog> dialog = new KaMaskTipsDialog(window.get());
    dialog->setTitle("Delete scheme");
    dialog->setText("Do you really want to delete this scheme?");

    QVERIFY(!dialog->isWindow());
    QCOMPARE(dialog->geometry(), QRect(0, 0, 900, 640));
    auto* panel = dialog->findChild<QWidget*>("maskTipsPanel");
    QVERIFY(panel);
    // Centred across the parent: (900 - 500) / 2 = 200.
    QCOMPARE(panel->geometry(), QRect(200, 100, 500, 153));
    QStringList labels;
    for (auto* label : panel->findChildren<QLabel*>()) {
        labels << label->text();
    }
    QVERIFY(labels.contains("Delete scheme"));
    QVERIFY(labels.contains("Do you really want to delete this scheme?"));

    QPushButton* target = nullptr;
    for (auto* b : panel->findChildren<QPushButton*>()) {
        QCOMPARE(b->size(), QSize(60, 32));
        if (b->text() == button) {
            target = b;
        }
    }
    QVERIFY(target);
    // exec() blocks in its own event loop, so the click is queued before it and is delivered from
    // inside that loop.
    QTimer::singleShot(0, target, [target]() { QTest::mouseClick(target, Qt::LeftButton); });
    QCOMPARE(dialog->exec(), result);
    QVERIFY(!dialog);
}

void TestCommonWidgets::maskFollowsItsParent_data()
{
    QTest::addColumn<QRect>("placed"); // where the owner puts the overlay; empty: left where it starts
    QTest::addColumn<QRect>("afterResize");
    QTest::addColumn<QPoint>("panelAfterResize");
    // The parent goes from 800 x 600 to 1000 x 500.
    QTest::newRow("whole parent") << QRect() << QRect(0, 0, 1000, 500) << QPoint(400, 40);
    // 10 px stay free on each side: 1000 - 20 = 980 and 500 - 20 = 480. The panel is centred by
    // the parent's width, (1000 - 200) / 2 = 400, not by the overlay's, which would give 390.
    QTest::newRow("content inside a margin")
        << QRect(10, 10, 780, 580) << QRect(10, 10, 980, 480) << QPoint(400, 40);
}

// The mask starts over the whole parent with the panel at ((parent width - 200) / 2, 40); when the
// parent is resized it keeps its margins to the parent's edges and the panel is placed again.
void TestCommonWidgets::maskFollowsItsParent()
{
    QFETCH(QRect, placed);
    QFETCH(QRect, afterResize);
    QFETCH(QPoint, panelAfterResize);
    auto window = makeWindow(QRect(100, 80, 800, 600));
    auto* overlay = new MaskOverlay(window.get());
    QVERIFY(!overlay->isWindow());
    QCOMPARE(overlay->geometry(), QRect(0, 0, 800, 600));
    QCOMPARE(overlay->panel->geometry(), QRect(300, 40, 200, 100));
    if (!placed.isEmpty()) {
        // The fixed size must not stop the overlay from following: after the resize a different
        // size is expected.
        overlay->setFixedSize(placed.size());
        overlay->move(placed.topLeft());
    }
    overlay->show();
    window->resize(1000, 500);
    QTRY_COMPARE(overlay->geometry(), afterResize);
    QCOMPARE(overlay->panel->pos(), panelAfterResize);
    QCOMPARE(overlay->panel->size(), QSize(200, 100));

    // The mask darkens the parent by half up to the overlay's new far corner.
    const QColor background = window->palette().color(QPalette::Window);
    // For the whole-parent row this is (979, 479), beyond the old width of 800, so it is dark only
    // if the mask was painted at its new size. The tolerance of 3 allows for rounding.
    const QColor masked = window->grab().toImage().pixelColor(afterResize.bottomRight() - QPoint(20, 20));
    QVERIFY2(qAbs(masked.red() - background.red() / 2) <= 3, qPrintable(masked.name()));
}

void TestCommonWidgets::maskEscapeReturnsTheFocus_data()
{
    QTest::addColumn<bool>("hideTheField");
    QTest::newRow("back to the field") << false;
    QTest::newRow("the field went: to the parent") << true;
}

// Escape closes the overlay (rejected), and the keyboard goes back to where it was before the
// overlay opened, or to the parent when that widget is no longer shown.
void TestCommonWidgets::maskEscapeReturnsTheFocus()
{
    QFETCH(bool, hideTheField);
    auto window = makeWindow();
    // The parent has to be able to take the focus, because it is the fallback in the second row.
    window->setFocusPolicy(Qt::StrongFocus);
    auto* before = new QLineEdit(window.get());
    before->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    // A widget has the keyboard focus only in the active window, so the checks below would fail
    // before this.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());

    auto* overlay = new MaskOverlay(window.get());
    QSignalSpy rejected(overlay, &QDialog::rejected);
    overlay->show();
    overlay->field->setFocus();
    QTRY_VERIFY(overlay->field->hasFocus());
    // Hidden while the overlay is open, so the widget that had the focus before can no longer take
    // it back.
    if (hideTheField) {
        before->hide();
    }
    // Sent to the field rather than the overlay, as a user typing there would do; the line edit
    // passes Escape on to the dialog.
    QTest::keyClick(overlay->field, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!overlay->isVisible());
    QWidget* expected = hideTheField ? window.get() : before;
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

// The offset of the handle is (value - minimum) * width / (maximum - minimum), cut to a whole
// number: 50 * 200 / 100 = 100.
void TestCommonWidgets::sliderBubbleGeometry_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset");
    QTest::newRow("0-100 w200 v50") << 0 << 100 << 200 << 50 << 100;
    QTest::newRow("at minimum") << 0 << 100 << 200 << 0 << 0;
    QTest::newRow("near minimum") << 0 << 100 << 200 << 10 << 20;
    QTest::newRow("at maximum") << 0 << 100 << 200 << 100 << 200;
    // 1 * 200 / 3 is 66.67 and becomes 66.
    QTest::newRow("shifted range truncates") << 10 << 13 << 200 << 11 << 66;
    QTest::newRow("negative range") << -50 << 50 << 300 << 0 << 150;
    // The range is empty, so a division by zero has to be avoided and the offset is 0.
    QTest::newRow("empty range") << 5 << 5 << 200 << 5 << 0;
    // The range is 2^32 - 1, which does not fit in an int; computed in 64 bits, 2^31 * 200 / (2^32
    // - 1) gives 100.
    QTest::newRow("whole int range") << INT_MIN << INT_MAX << 200 << 0 << 100;
}

void TestCommonWidgets::sliderBubbleGeometry()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, width);
    QFETCH(int, value);
    QFETCH(int, offset);

    auto window = makeWindow();
    auto* slider = new KaSlider(Qt::Horizontal, window.get());
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setGeometry(30, 200, width, 20);
    slider->show();

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(slider, &enter);
    KaBubble* bubble = slider->valueBubble();
    QVERIFY(bubble->isVisible());

    const QPoint global = window->mapToGlobal(slider->pos());
    const int textWidth = QFontMetrics(pixelFont(12)).horizontalAdvance(QString::number(value));
    QCOMPARE(bubble->size(), QSize(textWidth + 32, 32));
    // Right edge at the handle offset, but never sticking out left of the slider.
    QCOMPARE(bubble->geometry().left(), qMax(global.x() + offset - bubble->width(), global.x()));
    QVERIFY(bubble->geometry().right() + 1 <= global.x() + width);
    // QRect's bottom() is the last row inside, so one more gives the slider's top edge: the bubble
    // stands on it with its arrow down.
    QCOMPARE(bubble->geometry().bottom() + 1, global.y());
    QCOMPARE(bubble->direction(), 3);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slider, &leave);
    QVERIFY(!bubble->isVisible());
}

void TestCommonWidgets::sliderHiddenBubbleFollowsValue()
{
    auto window = makeWindow();
    auto* slider = new KaSlider(window.get());
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setGeometry(40, 100, 200, 20);
    slider->show();
    KaBubble* bubble = slider->valueBubble();
    const QPoint global = window->mapToGlobal(slider->pos());

    // The key moves the value to the maximum without any hover: the bubble stays hidden but is
    // already at the handle.
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(slider->value(), 100);
    QVERIFY(!bubble->isVisible());
    QCOMPARE(bubble->geometry().right() + 1, global.x() + 200);

    slider->setValue(25);
    QVERIFY(!bubble->isVisible());
    // The handle is at 25 * 200 / 100 = 50, far enough in for the bubble not to be held at the
    // left edge.
    QCOMPARE(bubble->geometry().right() + 1, global.x() + 50);
    QCOMPARE(bubble->findChild<QLabel*>()->text(), QString("25"));

    // Shown while hovered, it follows the value and stays shown.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(slider, &enter);
    QTest::keyClick(slider, Qt::Key_Home);
    QVERIFY(bubble->isVisible());
    QCOMPARE(bubble->geometry().left(), global.x());

    // Hiding the slider takes its tip with it.
    slider->hide();
    QVERIFY(!bubble->isVisible());
}

void TestCommonWidgets::comboScrollsToTopAfterClear()
{
    auto window = makeWindow();
    auto* combo = new KaComboBox(window.get());
    combo->setGeometry(20, 20, 200, 30);
    combo->show();
    for (int i = 0; i < 60; ++i) {
        combo->addEditableItem(QString("old %1").arg(i));
    }
    QScrollBar* bar = combo->listView()->verticalScrollBar();

    combo->clearItems();
    QCOMPARE(combo->count(), 0);
    QCOMPARE(combo->listView()->count(), 0);
    for (int i = 0; i < 60; ++i) {
        combo->addEditableItem(QString("scheme %1").arg(i));
    }
    QCOMPARE(combo->count(), 60);
    combo->setCurrentIndex(50);
    QCOMPARE(combo->currentText(), QString("scheme 50"));

    // First opening after new rows starts at the top, although the current row is far down.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // Without anything to scroll, a value of 0 would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // Row widgets span the visible width of the list.
    auto* row = combo->listView()->itemWidget(combo->listView()->item(0));
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    QCOMPARE(combo->listView()->visualRect(combo->listView()->model()->index(0, 0)).width(),
             combo->listView()->width() - barWidth);
    QVERIFY(row->width() > 0);
    combo->hidePopup();
    QTRY_VERIFY(!combo->view()->isVisible());

    // Later openings are the combo box's own: the current row is brought into view.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // Row 50 of 60 lies below the first page, so showing it means scrolling down.
    QVERIFY(bar->value() > 0);
    combo->hidePopup();
}

void TestCommonWidgets::comboRenameInPlace_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("click elsewhere") << "click";
    QTest::newRow("keypad enter") << "enter";
    QTest::newRow("return") << "return";
    QTest::newRow("by call") << "call";
}

void TestCommonWidgets::comboRenameInPlace()
{
    QFETCH(QString, ending);

    auto window = makeWindow();
    auto* layout = new QHBoxLayout(window.get());
    auto* combo = new KaComboBox(window.get());
    auto* elsewhere = new QLineEdit(window.get());
    layout->addWidget(combo);
    layout->addWidget(elsewhere);
    combo->addEditableItem("alpha");
    KaComboBoxEditableItem* row = combo->addEditableItem("beta");
    // The renamed row is also the current one, so the combo box's own text has to change with it.
    combo->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QCOMPARE(row->item(), combo->listView()->item(1));
    QCOMPARE(combo->listView()->itemWidget(combo->listView()->item(1)), row);
    QSignalSpy changed(row, &KaComboBoxEditableItem::sigItemTextChanged);

    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    row->setEditing(true);
    QVERIFY(row->isEditing());
    // isHidden() tells what was hidden on purpose, even while the popup around it is closed;
    // isVisible() would be false for both then.
    QVERIFY(!row->lineEdit()->isHidden());
    QVERIFY(row->label()->isHidden());
    QTRY_VERIFY(row->lineEdit()->hasFocus());
    QTest::keyClicks(row->lineEdit(), " 2");
    // Typing alone reports nothing; the signal comes when the rename ends.
    QCOMPARE(changed.count(), 0);

    if (ending == "click") {
        // A click outside closes the popup, so closing it stands for the click.
        combo->hidePopup();
    } else if (ending == "enter") {
        QTest::keyClick(row->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    } else if (ending == "return") {
        QTest::keyClick(row->lineEdit(), Qt::Key_Return);
    } else {
        row->setEditing(false);
    }
    QTRY_VERIFY(!row->isEditing());
    combo->hidePopup();
    elsewhere->setFocus();
    QTRY_VERIFY(!combo->view()->isVisible());

    // Exactly one: after Enter the popup also closes and the focus moves away, and neither may end
    // the rename a second time.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QString("beta 2"));
    QCOMPARE(row->text(), QString("beta 2"));
    QCOMPARE(row->label()->text(), QString("beta 2"));
    QVERIFY(row->lineEdit()->isHidden());
    QVERIFY(!row->label()->isHidden());
    QCOMPARE(combo->listView()->item(1)->text(), QString("beta 2"));
    QCOMPARE(combo->currentText(), QString("beta 2"));
    QCOMPARE(combo->itemText(0), QString("alpha"));
}

void TestCommonWidgets::comboSetEditingTwiceActsOnce()
{
    KaComboBox combo;
    KaComboBoxEditableItem* row = combo.addEditableItem("gamma");
    QSignalSpy changed(row, &KaComboBoxEditableItem::sigItemTextChanged);

    row->setEditing(true);
    row->lineEdit()->setText("gamma edited");
    // A second call must not copy the label over the text being edited.
    row->setEditing(true);
    QCOMPARE(row->lineEdit()->text(), QString("gamma edited"));
    row->setEditing(false);
    row->setEditing(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(row->text(), QString("gamma edited"));

    // Switching the look alone moves no text and says nothing.
    row->onWritableStateChanged(true);
    QVERIFY(!row->lineEdit()->isHidden());
    QVERIFY(row->label()->isHidden());
    row->onWritableStateChanged();
    QVERIFY(row->lineEdit()->isHidden());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!row->isEditing());
}

void TestCommonWidgets::comboInputMethodReachesRenamedRow()
{
    KaComboBox combo;
    KaComboBoxEditableItem* first = combo.addEditableItem("one");
    KaComboBoxEditableItem* second = combo.addEditableItem("two");
    const QString committed = QString::fromUtf8("\xe6\x96\xb9\xe6\xa1\x88");

    // Without a row in rename mode the text is dropped.
    QInputMethodEvent dropped;
    dropped.setCommitString(committed);
    QApplication::sendEvent(&combo, &dropped);
    QCOMPARE(first->lineEdit()->text(), QString("one"));
    QCOMPARE(second->lineEdit()->text(), QString("two"));

    second->setEditing(true);
    QInputMethodEvent event;
    event.setCommitString(committed);
    // The event goes to the combo box, not to a row, so text that arrives in the row being renamed
    // was passed on by it.
    QApplication::sendEvent(&combo, &event);
    QCOMPARE(second->lineEdit()->text(), QString("two") + committed);
    QCOMPARE(first->lineEdit()->text(), QString("one"));
}

void TestCommonWidgets::comboRowPaintsHoverAndOutline()
{
    KaComboBoxEditableItem row;
    row.setText("row");
    row.resize(160, 24);
    // To the right of the short text, so only the background is read.
    const QPoint inside(150, 12);
    const auto rgbAt = [&row](const QPoint& point) {
        // Grabs afresh for each call, so every check sees the row painted in its current state.
        return QColor(row.grab().toImage().pixel(point)).rgb();
    };

    QCOMPARE(rgbAt(inside), QColor(Qt::white).rgb());
    // The default pen draws the row's top and left edges.
    QCOMPARE(rgbAt(QPoint(0, 12)), QColor(Qt::black).rgb());
    QCOMPARE(rgbAt(QPoint(80, 0)), QColor(Qt::black).rgb());

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&row, &enter);
    QCOMPARE(rgbAt(inside), QColor(245, 247, 250).rgb());
    QCOMPARE(rgbAt(QPoint(0, 12)), QColor(Qt::black).rgb());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    QCOMPARE(rgbAt(inside), QColor(Qt::white).rgb());
}

void TestCommonWidgets::serviceTextShownAsPlainText_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("toast") << "toast";
    QTest::newRow("title bar") << "title bar";
    QTest::newRow("question") << "question";
    QTest::newRow("combo row") << "combo row";
}

// A name from the service that looks like markup is shown as the characters it is: its label is
// as wide as a plain-text label of the same text, not as the one bold word it would render to.
void TestCommonWidgets::serviceTextShownAsPlainText()
{
    QFETCH(QString, widget);
    const QString name = QStringLiteral("<b>Phone</b><img src=x>");
    auto window = makeWindow();
    QWidget* shown = nullptr;
    if (widget == QLatin1String("toast")) {
        auto* toast = new KaToast(window.get());
        toast->showMessage(name, 3);
        shown = toast;
    } else if (widget == QLatin1String("title bar")) {
        auto* bar = new KaTitleBarBase(window.get());
        bar->setTitle(name, 14, false, Qt::black);
        shown = bar;
    } else if (widget == QLatin1String("question")) {
        auto* dialog = new KaMaskTipsDialog(window.get());
        dialog->setText(name);
        shown = dialog;
    } else {
        auto* row = new KaComboBoxEditableItem(window.get());
        row->setText(name);
        shown = row;
    }
    QLabel* label = nullptr;
    for (QLabel* candidate : shown->findChildren<QLabel*>()) {
        // text() gives the characters as set, whatever the format, so finding the label says
        // nothing yet about how it is shown.
        if (candidate->text() == name) {
            label = candidate;
        }
    }
    QVERIFY(label);
    // A style may still change the font when the label is polished; the copies below need the
    // final one.
    label->ensurePolished();
    QLabel plain;
    QLabel rich;
    // The two references take over the label's font, wrapping and maximum width, so that only the
    // text format makes a difference.
    for (QLabel* reference : {&plain, &rich}) {
        reference->setFont(label->font());
        reference->setWordWrap(label->wordWrap());
        reference->setMaximumWidth(label->maximumWidth());
    }
    plain.setTextFormat(Qt::PlainText);
    plain.setText(name);
    rich.setTextFormat(Qt::RichText);
    rich.setText(name);
    // Guards the test itself: if both formats were equally wide, the next comparison could not
    // tell them apart.
    QVERIFY(plain.sizeHint().width() > rich.sizeHint().width());
    QCOMPARE(label->sizeHint().width(), plain.sizeHint().width());
}

// The description follows the tool tip in each row. The tip also becomes the name, unless the
// control has a name of its own, a text or a placeholder.
void TestCommonWidgets::accessibleNamesFromToolTips_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("icon-only button") << "icon button"
                                      << "Screen Rotate"
                                      << "Screen Rotate"
                                      << "Screen Rotate";
    QTest::newRow("button with a text") << "text button"
                                        << "Saves the scheme"
                                        << "Save"
                                        << "Saves the scheme";
    // The tags are taken out, so they are not read aloud as part of the name.
    QTest::newRow("rich-text tip") << "icon button"
                                   << "<b>Full</b> screen"
                                   << "Full screen"
                                   << "Full screen";
    QTest::newRow("name set by the code") << "named button"
                                          << "Volume"
                                          << "Sound on"
                                          << "Volume";
    QTest::newRow("field with a placeholder") << "field"
                                              << "Group name"
                                              << "Please enter"
                                              << "Group name";
    QTest::newRow("slider") << "slider"
                            << "Transparency"
                            << "Transparency"
                            << "Transparency";
    QTest::newRow("no tip") << "icon button"
                            << ""
                            << ""
                            << "";
}

// What a screen reader reads for a control of a native window.
void TestCommonWidgets::accessibleNamesFromToolTips()
{
    QFETCH(QString, control);
    QFETCH(QString, toolTip);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // Runs again for each row, so the tests also rely on repeated calls being harmless.
    AccessibleNames::install();
    auto window = makeWindow();
    QWidget* widget = nullptr;
    if (control == QLatin1String("field")) {
        auto* field = new QLineEdit(window.get());
        field->setPlaceholderText(QStringLiteral("Please enter"));
        widget = field;
    } else if (control == QLatin1String("slider")) {
        widget = new KaSlider(window.get());
    } else {
        auto* button = new QPushButton(
            control == QLatin1String("text button") ? QStringLiteral("Save") : QString(), window.get());
        if (control == QLatin1String("named button")) {
            button->setAccessibleName(QStringLiteral("Sound on"));
        }
        widget = button;
    }
    widget->setToolTip(toolTip);
    window->show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

// A window retranslated while open sets new tool tips; what is read follows them.
void TestCommonWidgets::accessibleNamesFollowRetranslation()
{
    AccessibleNames::install();
    auto window = makeWindow();
    auto* button = new QPushButton(window.get());
    button->setToolTip(QStringLiteral("Screenshot"));
    window->show();
    // The second tip replaces the first; a name copied once from the first would still read
    // Screenshot.
    button->setToolTip(QStringLiteral("截图"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("截图"));
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("截图"));
}

QTEST_MAIN(TestCommonWidgets)
#include "tst_commonwidgets.moc"
