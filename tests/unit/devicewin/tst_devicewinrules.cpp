#include "../session/recordingdatasource.h"
#include "support/testhttpserver.h"
#include "support/uskeyboard.h"

#include "platform/virtualkey.h"
#include "session/keyforwarder.h"
#include "session/menubar.h"
#include "session/screencapture.h"
#include "session/singlecontroller.h"
#include "session/standbywidget.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "widgets/kacombobox.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"
#include "widgets/menubutton.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <memory>

// Rules of the single-device window that need no device: when it goes to standby, how keys are
// routed, which stream each quality row asks for, and what the delay read-out shows.
class TestDeviceWinRules : public QObject
{
    Q_OBJECT

private slots:
    void standbyTimer_data();
    void standbyTimer();
    void operationKeepsStandbyArmedAndResumeHides();
    void typingKeepsStandbyAway_data();
    void typingKeepsStandbyAway();
    void standbyKeepsKeysFromTheDevice_data();
    void standbyKeepsKeysFromTheDevice();
    void resumeReturnsToChosenQuality();
    void exitDeviceLeavesAsCloseDoes();
    void screenshotName();
    void screenshotAtStreamSize_data();
    void screenshotAtStreamSize();
    void screenshotNeverReplacesUnasked_data();
    void screenshotNeverReplacesUnasked();
    void keyRoute_data();
    void keyRoute();
    void typedKeys_data();
    void typedKeys();
    void releasesWithoutPressStayHere();
    void focusLossReleasesHeldKeys();
    void qualityPopupRowsAreLargeTargets();
    void qualityRow_data();
    void qualityRow();
    void delayText_data();
    void delayText();
    void playInfoReachesLabel();
    void titleToolsGiveWay_data();
    void titleToolsGiveWay();
    void menuBarVisibility_data();
    void menuBarVisibility();
    void everyFunctionStaysReachable_data();
    void everyFunctionStaysReachable();
    void applyDevice_data();
    void applyDevice();
};

namespace {

// The smart pointer owns the window, so deletion on close is switched off; otherwise closing it
// would free it a second time.
std::unique_ptr<SingleController> newWindow()
{
    auto window = std::make_unique<SingleController>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

// Delivers the standby timer's tick as the event loop would.
void fireTimer(SingleController* window, int timerId)
{
    // sendEvent() delivers before it returns and does not take ownership, so the event can live on
    // the stack and the caller can check the result at once.
    QTimerEvent tick(timerId);
    QCoreApplication::sendEvent(window, &tick);
}

// A window whose content size a test can set, as an edge drag of the window base does.
class SizedWindow : public SingleController
{
public:
    void resizeContent(const QSize& size)
    {
        // The size is stored first because updateWindowSize() takes no argument and works from the
        // stored member.
        m_contentSize = size;
        updateWindowSize();
    }
};

// A window streaming into a data source that records what reaches it instead of connecting.
struct RecordingWindow
{
    RecordingWindow() : window(newWindow())
    {
        // The factory has to be in place before startSession(), which creates the data source. The
        // lambda captures this object's address, so a RecordingWindow must stay where it was
        // built.
        window->streamController()->setDataSourceFactory(
            [this](int playerId, SWDataSourceListener* listener) {
                source = std::make_shared<RecordingDataSource>(playerId, listener);
                return source;
            });
        StreamingData device;
        device.controlIp = QStringLiteral("127.0.0.1");
        // Nothing connects to this address, because the recording source takes the place of the
        // real one.
        device.controlPort = 9;
        device.padCode = QStringLiteral("PAD1");
        window->streamController()->startSession(device, Interactive);
    }
    // "d<code>" for a press, "u<code>" for a release, space separated.
    QString keys() const
    {
        QStringList out;
        for (const RecordingDataSource::Key& key : source->keys()) {
            // Action 1 is a press and anything else is written as a release, so pressing and
            // releasing code 35 reads "d35 u35".
            out.append(QStringLiteral("%1%2").arg(key.action == 1 ? 'd' : 'u').arg(key.code));
        }
        return out.join(QLatin1Char(' '));
    }
    QString texts() const
    {
        QStringList out;
        for (const QByteArray& text : source->texts()) {
            // Reading through constData() stops at the first zero byte, which keeps the terminator
            // out of the string that is compared.
            out.append(QString::fromUtf8(text.constData())); // sent with its terminating zero
        }
        return out.join(QLatin1Char('|'));
    }

    std::unique_ptr<SingleController> window;
    // Filled by the factory during startSession() and shared with the controller, so the test can
    // read the record while the session uses it.
    std::shared_ptr<RecordingDataSource> source;
};

} // namespace

void TestDeviceWinRules::standbyTimer_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("armed");
    QTest::newRow("5 minutes") << 5 << true;
    QTest::newRow("1 minute") << 1 << true;
    QTest::newRow("0 never") << 0 << false;
    // Negative times mean the same as 0: no timer at all.
    QTest::newRow("negative never") << -2 << false;
}

void TestDeviceWinRules::standbyTimer()
{
    QFETCH(int, minutes);
    QFETCH(bool, armed);
    auto window = newWindow();
    window->show();
    // A timer armed under the default time, then the new time: a tick of the old timer must not
    // put a window that never stands by into standby.
    window->setStandbyTime(5);
    // Kept so that, in the rows that never stand by, a tick of this outdated timer can be
    // delivered after the time has changed.
    const int previousId = window->standbyTimerId();
    QVERIFY(previousId > 0);

    window->setStandbyTime(minutes);
    QCOMPARE(window->standbyTime(), minutes);
    QCOMPARE(window->standbyTimerId() != -1, armed);
    // An armed window gets the tick of its current timer and must go to standby. Otherwise the old
    // timer's tick arrives and must be ignored.
    fireTimer(window.get(), armed ? window->standbyTimerId() : previousId);
    QCOMPARE(window->isStandbyShown(), armed);
    if (armed) {
        // The standby picture has to cover the video completely, so both must have the same size.
        QCOMPARE(window->standbyWidget()->size(), window->videoView()->size());
    }
}

void TestDeviceWinRules::operationKeepsStandbyArmedAndResumeHides()
{
    auto window = newWindow();
    window->show();
    window->setStandbyTime(0);
    // Operation with standby off arms nothing.
    window->onOperation();
    QCOMPARE(window->standbyTimerId(), -1);

    window->setStandbyTime(3);
    QVector<int> xs{-1}, ys{-1};
    // A touch on the video counts as operation by the user, and the timer must still be armed
    // after it.
    emit window->videoView()->touchEvent(1, xs, ys);
    QVERIFY(window->standbyTimerId() > 0);
    fireTimer(window.get(), window->standbyTimerId());
    QVERIFY(window->isStandbyShown());

    // Resuming must not only hide the standby picture but also leave the session in interactive
    // mode.
    window->onResumeBtnClicked();
    QVERIFY(!window->isStandbyShown());
    QCOMPARE(window->streamController()->sessionMode(), Interactive);
}

void TestDeviceWinRules::typingKeepsStandbyAway_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("a letter (text)") << "letter";
    QTest::newRow("a digit (key code)") << "digit";
    QTest::newRow("paste") << "paste";
}

// Typing and pasting are operation: each starts the standby period again.
void TestDeviceWinRules::typingKeepsStandbyAway()
{
    QFETCH(QString, input);
    RecordingWindow w;
    SingleController* window = w.window.get();
    window->setStandbyTime(1);
    QTest::qWait(60);
    const qint64 before = window->msUntilStandby();
    QVERIFY(before > 0);
    if (input == QLatin1String("paste")) {
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        window->onPasteText();
        QCOMPARE(w.texts(), QStringLiteral("pasted"));
    } else {
        UsKeyboard::type(window->videoView(), input == QLatin1String("digit") ? "7" : "k");
        QVERIFY(!w.keys().isEmpty() || !w.texts().isEmpty());
    }
    QVERIFY2(window->msUntilStandby() > before, qPrintable(QString::number(before)));
}

void TestDeviceWinRules::standbyKeepsKeysFromTheDevice_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("overlay (its focus)") << "overlay";
    QTest::newRow("view") << "view";
    QTest::newRow("window") << "window";
}

// Keys typed while the standby overlay is up reach nothing, whichever widget they are delivered
// to, and neither does a paste; keys held when standby began are released once. After "Resume use"
// typing reaches the device again.
void TestDeviceWinRules::standbyKeepsKeysFromTheDevice()
{
    QFETCH(QString, target);
    RecordingWindow w;
    SingleController* window = w.window.get();
    window->show();
    window->setStandbyTime(3);
    UsKeyboard::press(window->videoView(), Qt::Key_Shift, QString(), Qt::ShiftModifier);
    fireTimer(window, window->standbyTimerId());
    QVERIFY(window->isStandbyShown());
    QCOMPARE(w.keys(), QStringLiteral("d42 u42"));

    QWidget* to = target == QLatin1String("overlay") ? static_cast<QWidget*>(window->standbyWidget())
                  : target == QLatin1String("view")  ? static_cast<QWidget*>(window->videoView())
                                                     : static_cast<QWidget*>(window);
    UsKeyboard::type(to, QStringLiteral("Hi 5"));
    UsKeyboard::release(to, Qt::Key_Shift, QString(), Qt::NoModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    window->onPasteText();
    QCOMPARE(w.keys(), QStringLiteral("d42 u42"));
    QCOMPARE(w.texts(), QString());
    // Neither does a click or a wheel turn on the overlay.
    const int touches = w.source->touches().size();
    const QPoint middle(5, 5);
    QTest::mouseClick(window->standbyWidget(), Qt::LeftButton, Qt::NoModifier, middle);
    QWheelEvent wheel(middle, window->standbyWidget()->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->standbyWidget(), &wheel);
    QCOMPARE(w.source->touches().size(), touches);

    window->onResumeBtnClicked();
    UsKeyboard::type(window->videoView(), QStringLiteral("j"));
    QCOMPARE(w.texts(), QStringLiteral("j"));
}

// Standby drops the video; "Resume use" brings it back at the quality the selector shows, not at
// the automatic quality the interactive mode starts with.
void TestDeviceWinRules::resumeReturnsToChosenQuality()
{
    RecordingWindow w;
    SingleController* window = w.window.get();
    window->show();
    window->setStandbyTime(3);
    window->qualityBox()->setCurrentIndex(4);
    QCOMPARE(window->streamController()->videoSize(), QSize(480, 848));
    fireTimer(window, window->standbyTimerId());
    QVERIFY(window->isStandbyShown());
    window->onResumeBtnClicked();
    QCOMPARE(window->qualityBox()->currentText(), QStringLiteral("480P"));
    QCOMPARE(window->streamController()->videoSize(), QSize(480, 848));
    QCOMPARE(w.source->casts().last(), 3);
}

// "Exit device" tells the window's creator, as the close button does (it releases the device at
// the service), and closes the window.
void TestDeviceWinRules::exitDeviceLeavesAsCloseDoes()
{
    auto window = newWindow();
    window->show();
    window->setStandbyTime(3);
    fireTimer(window.get(), window->standbyTimerId());
    QVERIFY(window->isStandbyShown());
    QPushButton* exit = nullptr;
    for (QPushButton* button : window->standbyWidget()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Exit device")) {
            exit = button;
        }
    }
    QVERIFY(exit);
    QSignalSpy closing(window.get(), &KaWindowBase::sigCloseBtnClicked);
    QTest::mouseClick(exit, Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    QVERIFY(!window->isVisible());
}

// The proposed name carries the date, the time and the suffix; it goes to the Pictures folder, or
// to the home folder when there is none (never the working folder).
void TestDeviceWinRules::screenshotName()
{
    const QDateTime when(QDate(2027, 1, 4), QTime(0, 27, 35));
    QCOMPARE(ScreenCapture::proposedName(when), QStringLiteral("Screenshot 2027-01-04 00.27.35.jpg"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir(pictures).removeRecursively();
    QCOMPARE(ScreenCapture::proposedPath(when),
             QDir::homePath() + QStringLiteral("/Screenshot 2027-01-04 00.27.35.jpg"));
    QVERIFY(QDir().mkpath(pictures));
    QCOMPARE(ScreenCapture::proposedPath(when),
             pictures + QStringLiteral("/Screenshot 2027-01-04 00.27.35.jpg"));
    QDir(pictures).removeRecursively();
}

void TestDeviceWinRules::screenshotAtStreamSize_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("stream");
    QTest::addColumn<QSize>("saved");
    QTest::newRow("full stream") << QSize(720, 1280) << QSize(720, 1280) << QSize(720, 1280);
    QTest::newRow("240P") << QSize(720, 1280) << QSize(240, 424) << QSize(240, 424);
    QTest::newRow("480P turned") << QSize(1280, 720) << QSize(480, 848) << QSize(848, 480);
    QTest::newRow("no stream") << QSize(720, 1280) << QSize() << QSize(720, 1280);
}

// The view's frame is held at 720 x 1280; the file gets the stream's own size.
void TestDeviceWinRules::screenshotAtStreamSize()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, stream);
    QFETCH(QSize, saved);
    QImage picture(frame, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QCOMPARE(ScreenCapture::atStreamSize(picture, stream).size(), saved);
}

void TestDeviceWinRules::screenshotNeverReplacesUnasked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("new name without suffix") << "fresh" << false << "fresh.jpg";
    QTest::newRow("existing name, suffix typed, kept") << "shot.jpg" << false << "";
    QTest::newRow("existing name without suffix, kept") << "shot" << false << "";
    QTest::newRow("existing name without suffix, replaced") << "shot" << true << "shot.jpg";
}

// A name typed in the save dialog gets its suffix before the dialog checks for an existing file,
// so the user is asked before "shot" replaces "shot.jpg".
void TestDeviceWinRules::screenshotNeverReplacesUnasked()
{
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("shot.jpg")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    QStringList answers;
    QFileDialog* dialog =
        ScreenCapture::askSavePath(nullptr, [&answers](const QString& path) { answers << path; });
    QVERIFY(dialog);
    QVERIFY(QFileInfo(dialog->selectedFiles().value(0)).fileName().startsWith(QStringLiteral("Screenshot ")));
    dialog->setDirectory(dir.path());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(typed);
    // The overwrite question is a modal box of its own: answer it when it comes.
    bool asked = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            asked = true;
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        }
    });
    answer.start(20);
    QPointer<QFileDialog> open(dialog);
    static_cast<QDialog*>(dialog)->accept();
    answer.stop();
    QCOMPARE(asked, typed != QLatin1String("fresh"));
    if (chosen.isEmpty()) {
        QVERIFY(answers.isEmpty());
        QVERIFY(open && open->isVisible());
        open->reject();
        QCOMPARE(answers, QStringList{QString()});
    } else {
        QCOMPARE(answers, QStringList{dir.filePath(chosen)});
    }
    QFile kept(dir.filePath(QStringLiteral("shot.jpg")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

void TestDeviceWinRules::keyRoute_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asKeyCode");
    // The flags are stored as plain integers to fit the int column, and the test turns them back
    // into modifiers.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    // clang-format off
    QTest::newRow("digit 7")        << int(Qt::Key_7)         << none  << "7"  << true;
    // A letter's virtual key equals its capital's character code, 0x51 for Q. The text "q" is 0x71
    // and does not match, so it travels as text; "Q" matches and travels as a key code.
    QTest::newRow("lower-case q")   << int(Qt::Key_Q)         << none  << "q"  << false;
    QTest::newRow("Shift+Q")        << int(Qt::Key_Q)         << shift << "Q"  << true;
    QTest::newRow("space")          << int(Qt::Key_Space)     << none  << " "  << true;
    QTest::newRow("return")         << int(Qt::Key_Return)    << none  << "\r" << true;
    QTest::newRow("backspace")      << int(Qt::Key_Backspace) << none  << "\b" << true;
    // Keys without printable text and the modifiers travel as key codes, never as empty text.
    QTest::newRow("left arrow")     << int(Qt::Key_Left)      << none  << ""   << true;
    QTest::newRow("F5")             << int(Qt::Key_F5)        << none  << ""   << true;
    QTest::newRow("shift alone")    << int(Qt::Key_Shift)     << shift << ""   << true;
    QTest::newRow("control alone")  << int(Qt::Key_Control)   << ctrl  << ""   << true;
    QTest::newRow("alt alone")      << int(Qt::Key_Alt)       << none  << ""   << true;
    QTest::newRow("caps lock")      << int(Qt::Key_CapsLock)  << none  << ""   << true;
    // With Ctrl held the text is the control character 0x01, which is not printable, so the key
    // code is used although it does not equal the virtual key.
    QTest::newRow("Ctrl+A")         << int(Qt::Key_A)         << ctrl  << "\x01" << true;
    // The text "!" is 0x21 while the digit key's code is 0x31, so the symbol goes as text.
    QTest::newRow("Shift+1 is !")   << int(Qt::Key_Exclam)    << shift << "!"  << false;
    // VK_OEM_1 is 0xBA: a low byte of 0x80 or above never matches, so it always travels as text.
    QTest::newRow("semicolon 0xBA") << int(Qt::Key_Semicolon) << none  << ";"  << false;
    QTest::newRow("comma 0xBC")     << int(Qt::Key_Comma)     << none  << ","  << false;
    QTest::newRow("umlaut")         << int(Qt::Key_Adiaeresis) << none << QString(QChar(0xE4)) << false;
    // clang-format on
}

void TestDeviceWinRules::keyRoute()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, asKeyCode);
    // The window sees Qt key events, so the test derives the virtual key from the Qt key and
    // modifiers and then asks for the route with both key and text.
    const quint32 virtualKey = VirtualKey::fromQtKey(key, Qt::KeyboardModifiers(modifiers));
    const bool routedAsKey = KeyForwarder::route(virtualKey, text) == KeyForwarder::Route::KeyCode;
    QCOMPARE(routedAsKey, asKeyCode);
}

// What a US keyboard's events for a text send: device key codes with the Shift state around
// capitals, text for the rest, and a release only for every key code pressed.
void TestDeviceWinRules::typedKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("texts");
    // H is sent as code 35 inside a press and release of Shift, 42. The small i goes as text, the
    // space is 57 and the digit 4 is code 5.
    QTest::newRow("capital, space, digit") << "Hi 4"
                                           << "d42 d35 u35 u42 d57 u57 d5 u5"
                                           << "i";
    // Shift itself is still sent as a key code around the symbol, but the symbol's own key is not,
    // since "!" travels as text.
    QTest::newRow("shifted symbol as text") << "a!"
                                            << "d42 u42"
                                            << "a|!";
    // Characters that a US layout cannot produce send no key codes at all, each one arriving as a
    // text of its own.
    QTest::newRow("input method text") << QStringLiteral("ü你") << "" << QStringLiteral("ü|你");
}

void TestDeviceWinRules::typedKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, keys);
    QFETCH(QString, texts);
    RecordingWindow w;
    UsKeyboard::type(w.window->videoView(), typed);
    QCOMPARE(w.keys(), keys);
    QCOMPARE(w.texts(), texts);
    // Every press must have been matched by its release; a code left here would be a key stuck
    // down on the device.
    QVERIFY(w.window->keyForwarder()->heldKeys().isEmpty());
}

// Releases whose press went to a shortcut or a dialog (F11, Enter, Ctrl and V of a paste) and
// auto-repeat releases of a held key reach nothing.
void TestDeviceWinRules::releasesWithoutPressStayHere()
{
    RecordingWindow w;
    VideoView* view = w.window->videoView();
    // None of these keys was pressed in this window, so each release must be dropped; the still
    // empty record confirms it.
    for (Qt::Key key : {Qt::Key_F11, Qt::Key_Return, Qt::Key_V, Qt::Key_Control, Qt::Key_Shift}) {
        UsKeyboard::release(view, key, QString(), Qt::NoModifier);
    }
    QCOMPARE(w.keys(), QString());

    UsKeyboard::press(view, Qt::Key_5, QStringLiteral("5"), Qt::NoModifier);
    // The last argument marks auto-repeat. A repeated release is swallowed while a repeated press
    // is passed on, so the device sees the key held until the real release.
    QTest::simulateEvent(view, false, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
    QTest::simulateEvent(view, true, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
    UsKeyboard::release(view, Qt::Key_5, QStringLiteral("5"), Qt::NoModifier);
    UsKeyboard::release(view, Qt::Key_5, QStringLiteral("5"), Qt::NoModifier);
    // The first press, the repeated press and one real release of code 6. The second real release
    // finds nothing held and is dropped.
    QCOMPARE(w.keys(), QStringLiteral("d6 d6 u6"));
}

void TestDeviceWinRules::focusLossReleasesHeldKeys()
{
    RecordingWindow w;
    VideoView* view = w.window->videoView();
    UsKeyboard::press(view, Qt::Key_Shift, QString(), Qt::ShiftModifier);
    UsKeyboard::press(view, Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
    // Shift is 42 and A is 30. The capital went as a key code, so both codes are held and will
    // need a release.
    QCOMPARE(w.window->keyForwarder()->heldKeys(), QSet<int>({42, 30}));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(view, &focusOut);
    QVERIFY(w.window->keyForwarder()->heldKeys().isEmpty());
    const QString keys = w.keys();
    // The held keys are kept in a set, which has no fixed order, so the two releases may come
    // either way round.
    QVERIFY2(keys == QStringLiteral("d42 d30 u42 u30") || keys == QStringLiteral("d42 d30 u30 u42"),
             qPrintable(keys));
    // Their later releases are not sent a second time.
    UsKeyboard::release(view, Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
    UsKeyboard::release(view, Qt::Key_Shift, QString(), Qt::NoModifier);
    QCOMPARE(w.keys(), keys);
}

// The quality list's rows are 45 pixels high, as its style asks, not the font's height.
void TestDeviceWinRules::qualityPopupRowsAreLargeTargets()
{
    auto window = newWindow();
    window->show();
    KaComboBox* box = window->qualityBox();
    box->showPopup();
    // Row rectangles are meaningful only once the popup has been laid out, so wait until it is
    // visible.
    QTRY_VERIFY(box->view()->isVisible());
    for (int row = 0; row < box->count(); ++row) {
        QCOMPARE(box->view()->visualRect(box->model()->index(row, 0)).height(), 45);
    }
    box->hidePopup();
}

void TestDeviceWinRules::qualityRow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QSize>("size");
    QTest::newRow("720P HQ") << 1 << "720P HQ" << QSize(720, 1280);
    // The same size as the HQ row, so for these two the label is what tells the rows apart.
    QTest::newRow("720P") << 2 << "720P" << QSize(720, 1280);
    QTest::newRow("576P") << 3 << "576P" << QSize(576, 1024);
    QTest::newRow("480P") << 4 << "480P" << QSize(480, 848);
    QTest::newRow("240P") << 5 << "240P" << QSize(240, 424);
}

// The selector's index is the row of the level table; the running session asks for that row's
// size. The session here points at a closed port: the data source keeps what was asked for.
void TestDeviceWinRules::qualityRow()
{
    QFETCH(int, index);
    QFETCH(QString, label);
    QFETCH(QSize, size);
    auto window = newWindow();
    KaComboBox* box = window->qualityBox();
    // Auto at index 0 plus the five fixed levels from the data table; a level added or removed
    // shifts the indexes and fails here.
    QCOMPARE(box->count(), 6);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->itemText(0), QStringLiteral("Auto"));
    QCOMPARE(box->itemText(index), label);

    StreamingData device;
    device.controlIp = QStringLiteral("127.0.0.1");
    device.controlPort = 1;
    device.userId = 1;
    device.padCode = QStringLiteral("ACTESTPAD");
    device.sessionId = QStringLiteral("0123456789abcdef");
    StreamController* controller = window->streamController();
    controller->setVideoView(window->videoView());
    // The session must be running before the selection changes, because the test is about the
    // switch of a live session.
    controller->startSession(device, Interactive);
    box->setCurrentIndex(index);
    // The requested size can be read at once, with no wait for a connection or a video frame.
    QCOMPARE(controller->videoSize(), size);
    controller->stopSession();
}

void TestDeviceWinRules::delayText_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("shown");
    QTest::newRow("delay") << R"({"delayTime": 37, "fps": 25})"
                           << "37ms";
    QTest::newRow("zero") << R"({"delayTime": 0})"
                          << "0ms";
    // The fraction is cut off, not rounded: 12.8 shows as 12 and not 13.
    QTest::newRow("fraction") << R"({"delayTime": 12.8})"
                              << "12ms";
    QTest::newRow("no delayTime") << R"({"fps": 25, "width": 720})"
                                  << "0ms";
    QTest::newRow("empty object") << "{}"
                                  << "0ms";
    // Text that cannot be parsed is treated like a missing value, so the read-out shows 0 and not
    // an error.
    QTest::newRow("not JSON") << "delay 40"
                              << "0ms";
    QTest::newRow("empty") << ""
                           << "0ms";
}

void TestDeviceWinRules::delayText()
{
    QFETCH(QString, info);
    QFETCH(QString, shown);
    QCOMPARE(SingleController::delayText(info), shown);
}

void TestDeviceWinRules::playInfoReachesLabel()
{
    auto window = newWindow();
    // Emitting the controller's signal directly tests the connection to the label without a
    // stream.
    emit window->streamController()->sigPlayInfo(QStringLiteral(R"({"delayTime": 9})"));
    QCOMPARE(window->delayLabel()->text(), QStringLiteral("9ms"));
    // Info without a delay sets the label back to 0ms; the 9ms of the earlier message must not
    // linger.
    emit window->streamController()->sigPlayInfo(QStringLiteral(R"({"bitrateKbps": 800})"));
    QCOMPARE(window->delayLabel()->text(), QStringLiteral("0ms"));
}

void TestDeviceWinRules::titleToolsGiveWay_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("delayShown");
    QTest::addColumn<bool>("qualityShown");
    QTest::newRow("first size") << 390 << true << true;
    QTest::newRow("290 wide") << 290 << true << true;
    QTest::newRow("250 wide") << 250 << false << true;
    QTest::newRow("230 wide") << 230 << false << true;
    QTest::newRow("190 wide") << 190 << false << false;
    QTest::newRow("narrowest") << 150 << false << false;
}

// A narrow window's title bar drops the delay read-out, then the quality choice, so that no tool
// runs under the window buttons or out of the bar.
void TestDeviceWinRules::titleToolsGiveWay()
{
    QFETCH(int, width);
    QFETCH(bool, delayShown);
    QFETCH(bool, qualityShown);
    SizedWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    emit window.streamController()->sigPlayInfo(QStringLiteral(R"({"delayTime": 1234})"));
    window.show();
    window.resizeContent(QSize(width, width * 16 / 9));
    QTRY_COMPARE(window.titleBar()->width(), width);
    // The tools' new places once the layouts have taken in what was hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QCOMPARE(window.delayLabel()->isVisible(), delayShown);
    QCOMPARE(window.qualityBox()->isVisible(), qualityShown);
    KaTitleBarBase* bar = window.titleBar();
    const auto inBar = [bar](const QWidget* w) { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); };
    for (const QWidget* tool :
         {static_cast<QWidget*>(window.delayLabel()), static_cast<QWidget*>(window.qualityBox())}) {
        if (!tool->isVisible()) {
            continue;
        }
        QVERIFY(bar->rect().contains(inBar(tool)));
        for (const QPushButton* button : bar->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isVisible() || !inBar(tool).intersects(inBar(button)),
                     qPrintable(button->objectName()));
        }
    }
}

void TestDeviceWinRules::menuBarVisibility_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("shown");
    // The bar is shown while the decisive side is above 200: 201 shows it and exactly 200 hides
    // it.
    QTest::newRow("portrait 201 wide") << false << QSize(201, 330) << true;
    QTest::newRow("portrait 200 wide") << false << QSize(200, 328) << false;
    QTest::newRow("landscape 201 high") << true << QSize(344, 201) << true;
    QTest::newRow("landscape 200 high") << true << QSize(342, 200) << false;
    // Only the height counts in landscape. At 400 it is well above the limit, so a width of 200
    // does not hide the bar.
    QTest::newRow("landscape 200 wide") << true << QSize(200, 400) << true;
}

void TestDeviceWinRules::menuBarVisibility()
{
    QFETCH(bool, landscape);
    QFETCH(QSize, content);
    QFETCH(bool, shown);
    SizedWindow window;
    // This window lives on the stack, so closing it must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    if (landscape) {
        // The rotation comes before the resize, so the new size is judged by the landscape rules.
        window.onScreenRotation(Landscape);
    }
    window.resizeContent(content);
    // The window is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the bar itself was hidden.
    QCOMPARE(window.menuBar()->isHidden(), !shown);
    QCOMPARE(window.aspectRatio(),
             landscape ? SingleController::kLandscapeRatio : SingleController::kPortraitRatio);
    // The minimum size is turned along with the orientation, with 250 always on the long side.
    QCOMPARE(window.minimumSize(), landscape ? QSize(250, 150) : QSize(150, 250));
}

void TestDeviceWinRules::everyFunctionStaysReachable_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("landscape, lowest with the bar") << true << QSize(344, 201) << false << true;
    QTest::newRow("landscape, lowest, recording") << true << QSize(344, 201) << true << true;
    QTest::newRow("landscape, first size") << true << QSize(650, 380) << false << true;
    QTest::newRow("landscape, first size, recording") << true << QSize(650, 380) << true << true;
    QTest::newRow("portrait, first size") << false << QSize(390, 640) << false << false;
    QTest::newRow("portrait, first size, recording") << false << QSize(390, 640) << true << false;
}

// However low the window, each function button is either wholly in the bar or, in the same order,
// in the panel that "more" opens; "?" stays at the bottom and the running time of a recording shows.
void TestDeviceWinRules::everyFunctionStaysReachable()
{
    QFETCH(bool, landscape);
    QFETCH(QSize, content);
    QFETCH(bool, recording);
    QFETCH(bool, overflows);
    SizedWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    if (landscape) {
        window.onScreenRotation(Landscape);
    }
    window.resizeContent(content);
    // The video page with the bar, as when the stream starts.
    emit window.session()->streamingStarted();
    MenuBar* bar = window.menuBar();
    bar->setRecording(recording, QStringLiteral("00:07"));
    QTRY_COMPARE(window.titleBar()->width(), content.width());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->buttons().size(), 12);
    QCOMPARE(bar->moreButton()->isVisible(), overflows);

    QVector<QRect> taken{bar->helpButton()->geometry()};
    if (overflows) {
        taken.append(bar->moreButton()->geometry());
    }
    if (recording) {
        QVERIFY(bar->recordTime()->isVisible());
        taken.append(bar->recordTime()->geometry());
    }
    const auto clear = [&taken](const QRect& place) {
        for (const QRect& other : qAsConst(taken)) {
            if (other.intersects(place)) {
                return false;
            }
        }
        return true;
    };
    for (const QRect& place : qAsConst(taken)) {
        QVERIFY(bar->rect().contains(place));
    }
    QVector<MenuButton*> inPanel;
    int lastTop = -1;
    for (MenuButton* button : bar->buttons()) {
        if (button->parentWidget() != bar) {
            inPanel.append(button);
            continue;
        }
        QVERIFY2(inPanel.isEmpty(), "a button in the bar follows one in the panel");
        QVERIFY(button->isVisible());
        QVERIFY(bar->rect().contains(button->geometry()));
        QVERIFY(clear(button->geometry()));
        QVERIFY(button->y() > lastTop);
        lastTop = button->y();
        taken.append(button->geometry());
    }
    QCOMPARE(inPanel.isEmpty(), !overflows);
    if (!overflows) {
        return;
    }

    QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
    QWidget* panel = bar->overflowPanel();
    QVERIFY(panel->isVisible());
    QVERIFY(panel->screen()->availableGeometry().contains(panel->frameGeometry()));
    QVERIFY(!panel->geometry().intersects(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
    QPoint last(-1, -1);
    for (MenuButton* button : qAsConst(inPanel)) {
        QVERIFY(button->isVisible());
        QVERIFY(panel->rect().contains(button->geometry()));
        // Column by column, top to bottom: the bar's order goes on.
        const QPoint at = button->pos();
        QVERIFY(at.x() > last.x() || (at.x() == last.x() && at.y() > last.y()));
        last = at;
    }
    QVERIFY(inPanel.contains(bar->mappingButton()));
    QSignalSpy toggled(bar, &MenuBar::mappingToggleClicked);
    QTest::mouseClick(bar->mappingButton(), Qt::LeftButton);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(!panel->isVisible());
}

void TestDeviceWinRules::applyDevice_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("streams");
    QTest::addColumn<QString>("toast");
    // The address sits two lists deep, in the first entry of controlInfoList within controlList,
    // while the session and user ids stand beside controlList.
    const QByteArray endpoint = R"({"code": 200, "msg": "success", "data": {"padCode": "ACPAD1",
        "resultInfo": {"sessionId": "5e55", "userId": 7, "controlList": [{"controlInfoList":
        [{"controlIp": "127.0.0.1", "controlPort": 1}]}]}}})";
    QTest::newRow("applied") << endpoint << true << true << QString();
    // The HTTP request itself succeeds; the code inside the body makes it a refusal, and the
    // service's own message is shown word for word.
    QTest::newRow("service refuses") << QByteArray(R"({"code": 1102, "msg": "The device has expired: 9"})")
                                     << true << false << "The device has expired: 9";
    // A success without an endpoint could never stream: it is reported, not shown as a white window.
    QTest::newRow("no endpoint")
        << QByteArray(R"({"code": 200, "msg": "success", "data": {"padCode": "ACPAD1", "resultInfo": {}}})")
        << true << false << "The service sent no connection for this device";
    // The star stands for any text that is not empty, since the wording of a network error is not
    // fixed here.
    QTest::newRow("unreachable") << QByteArray() << false << false << "*";
}

void TestDeviceWinRules::applyDevice()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, reachable);
    QFETCH(bool, streams);
    QFETCH(QString, toast);
    TestHttpServer server;
    QVERIFY(server.listen());
    TestHttpServer::Response response;
    response.body = reply;
    server.setRoute("/api/apiv1/device/actionDevice", response);
    const QString base =
        reachable ? server.url(QStringLiteral("/api")) : QStringLiteral("http://127.0.0.1:1/api");
    // Has to be set before applyDevice(), so that the request goes to the local server, or to a
    // closed port in the unreachable row.
    qputenv("KAVIO_API_BASE_URL", base.toUtf8());

    auto window = newWindow();
    window->applyDevice(QStringLiteral("9"));
    if (streams) {
        // The reply arrives through the event loop, so the result is polled for. The fields after
        // it are read only once streaming has begun.
        QTRY_VERIFY(window->isStreaming());
        QCOMPARE(window->serviceId(), QStringLiteral("9"));
        QCOMPARE(window->device().padCode, QStringLiteral("ACPAD1"));
        QCOMPARE(window->device().sessionId, QStringLiteral("5e55"));
        QCOMPARE(window->device().userId, 7);
        QCOMPARE(window->device().controlIp, QStringLiteral("127.0.0.1"));
        QCOMPARE(int(window->device().controlPort), 1);
        QVERIFY(window->findChildren<KaToast*>().isEmpty());
    } else {
        // A failure has to become visible to the user, so the toast is awaited first and its text
        // is compared afterwards.
        QTRY_VERIFY(!window->findChildren<KaToast*>().isEmpty());
        const QLabel* label = window->findChildren<KaToast*>().first()->findChild<QLabel*>();
        QVERIFY(label);
        if (toast == QLatin1String("*")) {
            QVERIFY(!label->text().isEmpty());
        } else {
            QCOMPARE(label->text(), toast);
        }
        QVERIFY(!window->isStreaming());
        // A failed attempt must leave no service id behind, so the window does not pass for one
        // that holds a device.
        QVERIFY(window->serviceId().isEmpty());
    }
    if (reachable) {
        // Exactly one request, so neither a success nor a refusal may lead to a second attempt.
        QCOMPARE(server.requests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
        // The whole object is compared, so an additional field fails as well, and the id has to be
        // sent as a string and not as a number.
        QCOMPARE(body, (QJsonObject{{"service_id", "9"}, {"action_type", "device_apply"}}));
    }
    // The window goes first, while its base address is still set and the server is still running.
    // The variable is then removed so that it does not carry over into the next row.
    window.reset();
    qunsetenv("KAVIO_API_BASE_URL");
}

QTEST_MAIN(TestDeviceWinRules)
#include "tst_devicewinrules.moc"
