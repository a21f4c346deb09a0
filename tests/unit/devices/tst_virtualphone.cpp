/*
 * Drives a simulated phone with touches, key codes, text and pictures, then checks its state, its
 * signals and the pixels of its rendered frames. Input goes into a VirtualPhone, which updates the
 * state that state() returns; a PhoneRenderer turns that state into an image, repainting the
 * region it is given. Touches are given in portrait pixels of a 720 x 1280 screen even while the
 * UI is landscape, so layout rectangles pass through PhoneLayout::toPortrait first. No phone is
 * shared between tests, and apps are opened by tapping their icons, which works only while the
 * home screen is showing.
 */
#include "devices/phonelayout.h"
#include "devices/phonerenderer.h"
#include "devices/virtualphone.h"

#include <QBuffer>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

// The virtual phone's reactions to input and what its frames show.
class TestVirtualPhone : public QObject
{
    Q_OBJECT

private:
    // The landscape flag must match the orientation in which the rectangle was laid out, since the
    // conversion depends on it. A wrong flag gives a point somewhere else on the screen.
    static QPoint portraitCentre(const QRect& ui, bool landscape)
    {
        return PhoneLayout::toPortrait(ui.center(), landscape);
    }
    // Serves both as the screen's bounds and as the region handed to render() when the whole frame
    // is to be painted.
    static constexpr QRect kScreen{0, 0, 720, 1280};

    // A release names the fingers that stay down. The single point (-1, -1) stands for none, so
    // this lifts the finger and leaves no pointers behind.
    static void tap(VirtualPhone& phone, const QPoint& portrait)
    {
        phone.touch(VirtualPhone::TouchDown, {portrait});
        phone.touch(VirtualPhone::TouchUp, {QPoint(-1, -1)});
    }
    // The index is the icon's place on the home screen. The icon's rectangle is taken in portrait,
    // so the phone must be on its portrait home screen when this is called.
    static void openApp(VirtualPhone& phone, int index)
    {
        tap(phone, portraitCentre(PhoneLayout::appIcon(false, index), false));
    }
    // Each channel may differ from the marker colour by up to 39, so a marker blended with what
    // lies beneath it still counts.
    static bool isMarker(QRgb pixel)
    {
        const QColor marker = PhoneRenderer::touchMarkerColor();
        return qAbs(qRed(pixel) - marker.red()) < 40 && qAbs(qGreen(pixel) - marker.green()) < 40 &&
               qAbs(qBlue(pixel) - marker.blue()) < 40;
    }
    // Without the environment variable nothing is rendered, so a test can call this at its end at
    // no cost to an ordinary run.
    void snapshot(PhoneRenderer& renderer, const VirtualPhone& phone, const QString& name)
    {
        const QString dir = qEnvironmentVariable("KAVIO_DEVICES_SNAPSHOT_DIR");
        if (!dir.isEmpty())
            renderer.render(phone.state(), kScreen)
                .save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    // The release of a tap redraws the screen only when the tap did something; otherwise only the
    // touch marker goes (its squares are all a frame has to repaint).
    void aTapChangesTheScreenOnlyWhenItHitsSomething_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("changes");
        // The first row touches a spot with neither an icon nor a button, so its release may only
        // take the marker away.
        QTest::newRow("blank wallpaper") << QPoint(300, 1000) << false;
        QTest::newRow("app icon") << portraitCentre(PhoneLayout::appIcon(false, 0), false) << true;
        QTest::newRow("home button") << portraitCentre(PhoneLayout::navHome(false), false) << true;
    }
    void aTapChangesTheScreenOnlyWhenItHitsSomething()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, changes);
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        phone.touch(VirtualPhone::TouchDown, {point});
        // The spies are attached after the press, so the counts below hold only what the release
        // emits.
        QSignalSpy changed(&phone, &VirtualPhone::changed);
        QSignalSpy markers(&phone, &VirtualPhone::pointersChanged);
        phone.touch(VirtualPhone::TouchUp, {QPoint(-1, -1)});
        // Exactly one of the two signals is expected: changed when the tap acted, pointersChanged
        // when only the marker has to go. Emitting both would repaint more than needed.
        QCOMPARE(changed.count(), changes ? 1 : 0);
        QCOMPARE(markers.count(), changes ? 0 : 1);
        QVERIFY(phone.state().pointers.isEmpty());
    }

    void appsOpenFromTheHomeScreen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("app");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("draw") << 0 << int(PhoneState::App::Draw) << false;
        QTest::newRow("notes") << 1 << int(PhoneState::App::Notes) << false;
        QTest::newRow("camera") << 2 << int(PhoneState::App::Camera) << false;
        // The only row that rotates the phone: opening the game emits orientationChanged once, and
        // leaving it emits a second time.
        QTest::newRow("game turns landscape") << 3 << int(PhoneState::App::Game) << true;
        QTest::newRow("settings") << 4 << int(PhoneState::App::Settings) << false;
        QTest::newRow("files") << 5 << int(PhoneState::App::Files) << false;
    }
    void appsOpenFromTheHomeScreen()
    {
        QFETCH(int, index);
        QFETCH(int, app);
        QFETCH(bool, landscape);
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        QSignalSpy rotations(&phone, &VirtualPhone::orientationChanged);
        // The spy already exists here, so a rotation caused by opening the app is counted.
        openApp(phone, index);
        QCOMPARE(int(phone.state().app), app);
        QCOMPARE(phone.state().landscape, landscape);
        QCOMPARE(rotations.count(), landscape ? 1 : 0);

        // Home must undo the rotation too. For the game the count goes from 1 to 2, while for the
        // portrait apps it stays at 0.
        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyHome);
        QCOMPARE(phone.state().app, PhoneState::App::Home);
        QVERIFY(!phone.state().landscape);
        QCOMPARE(rotations.count(), landscape ? 2 : 0);
    }

    void hardwareKeys()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        // Back needs an open app to leave, so the notes app is opened first.
        openApp(phone, 1);
        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyBack);
        QCOMPARE(phone.state().app, PhoneState::App::Home);
        const int volume = phone.state().volume;
        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyVolumeUp);
        QCOMPARE(phone.state().volume, volume + 1);
        QVERIFY(phone.state().volumeVisible);
        // A press and its release together are one volume step, not two: the level falls from
        // volume + 1 back to volume.
        phone.key(VirtualPhone::KeyDown, VirtualPhone::KeyVolumeDown);
        phone.key(VirtualPhone::KeyUp, VirtualPhone::KeyVolumeDown);
        QCOMPARE(phone.state().volume, volume);
        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyMenu);
        QVERIFY(phone.state().menuVisible);
        // One entry per key() call: Back, Volume Up, Volume Down pressed, Volume Down released and
        // Menu make five. A click is a single entry, whereas a separate press and release make
        // two.
        QCOMPARE(phone.state().keyLog.size(), 5);
        QVERIFY(phone.state().keyLog.last().contains(QStringLiteral("139 MENU")));
        // The volume display goes away by itself after a while, so the event loop has to run here.
        // The ten seconds are an upper bound, not the expected time.
        QTRY_VERIFY_WITH_TIMEOUT(!phone.state().volumeVisible, 10000);
    }

    void textAndEditingKeys()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        openApp(phone, 1);
        phone.inputText(QStringLiteral("Grüße 你好"));
        // Backspace takes off the last character typed, here the second Chinese one, and the
        // release that follows must not remove another.
        phone.key(VirtualPhone::KeyDown, VirtualPhone::KeyBackspace);
        phone.key(VirtualPhone::KeyUp, VirtualPhone::KeyBackspace);
        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyEnter);
        phone.inputText(QStringLiteral("x"));
        QCOMPARE(phone.state().text, QStringLiteral("Grüße 你\nx"));
        // The field already holds 9 characters, so 5000 more would make 5009; the text stops at
        // 4000.
        phone.inputText(QString(5000, QLatin1Char('a')));
        QCOMPARE(phone.state().text.size(), 4000);
    }

    // The notes app's copy button puts the field's text on the phone's clipboard, each press again;
    // with nothing typed, or outside the notes app, the same spot copies nothing.
    void notesCopyButtonFillsTheClipboard()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        // Attached before the first tap, so that a copy from the empty field would be noticed.
        QSignalSpy copies(&phone, &VirtualPhone::clipboardChanged);
        const QPoint copy = portraitCentre(PhoneLayout::notesCopy(false), false);
        openApp(phone, 1);
        tap(phone, copy);
        QCOMPARE(copies.count(), 0);

        phone.inputText(QStringLiteral("pin 1234 grüße"));
        tap(phone, copy);
        // The text is the same as at the previous tap, yet the signal must come again, which
        // brings the count to 2.
        tap(phone, copy);
        QCOMPARE(copies.count(), 2);
        // at(1) is the second emission and at(0) its first argument, so this shows that the
        // repeated copy carries the text as well.
        QCOMPARE(copies.at(1).at(0).toString(), QStringLiteral("pin 1234 grüße"));
        QCOMPARE(phone.state().clipboard, QStringLiteral("pin 1234 grüße"));
        QCOMPARE(phone.state().app, PhoneState::App::Notes);

        phone.inputText(QStringLiteral("!")); // typed text does not change the clipboard
        QCOMPARE(phone.state().clipboard, QStringLiteral("pin 1234 grüße"));
        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyHome);
        // The drawing app is open now, where the same point is no copy button, so the count must
        // stay at 2.
        openApp(phone, 0);
        tap(phone, copy);
        QCOMPARE(copies.count(), 2);
    }

    // Key codes type as a phone's keyboard does, with the meta state the modifier keys set. Events
    // are written "d" (down), "u" (up) or "c" (click) followed by the key code.
    void keysTypeWithMetaState_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("typed");
        // clang-format off
        QTest::newRow("plain letters and digits") << "c35 c18 c38 d38 u38 c24 c57 c5 c3" << "hello 42";
        // Code 35 is pressed under Shift and gives H; after 42 is released, 18 gives e. The other
        // Shift, 54, makes 37 a K, and once it is up 37 gives k.
        QTest::newRow("shift makes capitals")     << "d42 d35 u35 u42 c18 d54 c37 u54 c37" << "HeKk";
        // While 42 is held, 2, 12, 39 and 53 give "!_:?". After its release, 12 and 39 give their
        // plain signs "-;".
        QTest::newRow("shifted digits, symbols")  << "d42 c2 c12 c39 c53 u42 c12 c39" << "!_:?-;";
        // The second press of 58 comes without a release between, so it is a repeat and must not
        // switch Caps Lock off again. Then 30 gives A, with Shift held it gives a, and after
        // another click of 58 it gives a.
        QTest::newRow("caps lock toggles once")   << "d58 d58 u58 c30 d42 c30 u42 c58 c30" << "Aaa";
        // Code 48 types a b, which the press of 14 deletes again, so only the letter, the line
        // break and the tab are left.
        QTest::newRow("enter, tab, backspace")    << "c30 c28 c15 c48 d14 u14" << "a\n\t";
        // Letters clicked while 29 or 56 is held leave no text. The last click comes after both
        // are up and types c, which shows that neither modifier sticks.
        QTest::newRow("ctrl and alt type nothing")<< "d29 c30 u29 d56 c48 u56 c46" << "c";
        QTest::newRow("ups type nothing")         << "u30 u57 u28" << "";
        // Codes with no character, a negative one included, must be passed over without changing
        // the text.
        QTest::newRow("unknown codes")            << "c0 c103 c172 c999 c-4" << "";
        // clang-format on
    }
    void keysTypeWithMetaState()
    {
        QFETCH(QString, events);
        QFETCH(QString, typed);
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        openApp(phone, 1);
        const QHash<QChar, int> actions{{QLatin1Char('d'), VirtualPhone::KeyDown},
                                        {QLatin1Char('u'), VirtualPhone::KeyUp},
                                        {QLatin1Char('c'), VirtualPhone::KeyClick}};
        // The first character picks the action and the rest is the code: "d42" presses 42, and
        // "c-4" clicks -4.
        for (const QString& event : events.split(QLatin1Char(' '))) {
            phone.key(actions.value(event.at(0)), event.mid(1).toInt());
        }
        QCOMPARE(phone.state().text, typed);
    }

    // A PC that goes away with Shift held leaves no capitals behind; Caps Lock is the phone's own.
    void releasedKeysForgetTheMetaState()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        openApp(phone, 1);
        phone.key(VirtualPhone::KeyDown, 42);
        // Nothing releases 42 by key event; this call alone has to clear Shift, so the next click
        // of 30 types a small a.
        phone.releaseKeys();
        phone.key(VirtualPhone::KeyClick, 30);
        // Caps Lock is switched on and has to survive the second releaseKeys(), so the last letter
        // is a capital.
        phone.key(VirtualPhone::KeyClick, 58);
        phone.releaseKeys();
        phone.key(VirtualPhone::KeyClick, 30);
        QCOMPARE(phone.state().text, QStringLiteral("aA"));
    }

    // Every pressed pointer is drawn in the marker colour under itself, in either orientation.
    void touchMarkersUnderEveryPointer_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }
    void touchMarkersUnderEveryPointer()
    {
        QFETCH(bool, landscape);
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        PhoneRenderer renderer;
        openApp(phone, 0);
        if (landscape)
            phone.toggleOrientation();
        // These are portrait pixels in both rows. The frame keeps its 720 x 1280 size when the UI
        // turns, so each pointer can be looked up in it without conversion.
        const QVector<QPoint> pointers = {QPoint(200, 500), QPoint(500, 900), QPoint(100, 1100)};
        phone.touch(VirtualPhone::TouchDown, pointers);
        const QImage frame = renderer.render(phone.state(), kScreen);
        QCOMPARE(frame.size(), QSize(720, 1280));
        for (const QPoint& p : pointers)
            QVERIFY2(isMarker(frame.pixel(p)),
                     qPrintable(QStringLiteral("no marker at %1,%2").arg(p.x()).arg(p.y())));
        phone.touch(VirtualPhone::TouchUp, {QPoint(-1, -1)});
        // The drawing app keeps its strokes after the release, so these pixels need not return to
        // the background; they must merely no longer have the marker colour.
        const QImage released = renderer.render(phone.state(), kScreen);
        for (const QPoint& p : pointers)
            QVERIFY(!isMarker(released.pixel(p)));
        // Three fingers pressed at once leave three separate strokes, even though none of them
        // moved.
        QCOMPARE(phone.state().strokes.size(), 3);
    }

    // Frames painted only where they changed (while other holders keep older buffers of the pool) are
    // the frames a full paint gives.
    void damagedPaintsMatchFullPaints()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        PhoneRenderer renderer;
        std::vector<QImage> held; // as encoders hold the frames they have not converted yet
        // The pointers of the frame painted last. Their markers have to be erased, so their
        // squares belong to the next step's damage.
        QVector<QPoint> shown;
        // The first frame is painted whole, which gives the partial paints after it a complete
        // picture to build on.
        held.push_back(renderer.render(phone.state(), kScreen));
        // The steps move a finger, add a second one, drop one while the other moves, and finally
        // lift all, so markers appear, shift and vanish.
        const QVector<QVector<QPoint>> steps = {{QPoint(100, 300)},
                                                {QPoint(140, 320)},
                                                {QPoint(140, 320), QPoint(600, 1200)},
                                                {QPoint(610, 1190)},
                                                {}};
        for (int i = 0; i < steps.size(); ++i) {
            QRegion damage; // separate squares, as the device keeps them
            // Old and new positions both count. In the second step the square at (100, 300) is
            // cleared and the one at (140, 320) is drawn; leaving out the old one would keep a
            // stale marker.
            for (const QPoint& p : shown + steps[i])
                damage |= PhoneRenderer::touchMarkerRect(p);
            // An empty step is sent as the point (-1, -1), which leaves no finger on the screen.
            phone.touch(i == 0 ? VirtualPhone::TouchDown : VirtualPhone::TouchMove,
                        steps[i].isEmpty() ? QVector<QPoint>{QPoint(-1, -1)} : steps[i]);
            shown = steps[i];
            held.push_back(renderer.render(phone.state(), damage));
            // Two frames stay held while the next is painted, so the renderer cannot simply paint
            // over the newest buffer and has to bring another one up to date.
            if (held.size() > 2)
                held.erase(held.begin());
            // A new renderer has no earlier frames, so its full paint is the reference for this
            // state.
            PhoneRenderer fresh;
            QCOMPARE(held.back(), fresh.render(phone.state(), kScreen));
        }
        // The clock's place on the screen is not worked out here, so the whole screen is passed as
        // damage.
        phone.setClock(QStringLiteral("12:34")); // a change of unknown extent
        const QImage whole = renderer.render(phone.state(), kScreen);
        PhoneRenderer fresh;
        QCOMPARE(whole, fresh.render(phone.state(), kScreen));
    }

    // Phones render on several device threads at once, the first frames included.
    void phonesRenderOnSeveralThreadsAtOnce()
    {
        constexpr int kThreads = 8;
        std::vector<QImage> frames(kThreads);
        std::vector<std::unique_ptr<QThread>> threads;
        // Each thread reports on ready once its phone and renderer exist, then waits on go. This
        // lines up the first render() calls, so one-time setup inside them really does overlap.
        QSemaphore ready;
        QSemaphore go;
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value because the loop changes it while threads start. Each
            // thread writes only its own element of a vector that is never resized, so no lock is
            // needed.
            threads.emplace_back(QThread::create([&, i] {
                VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
                phone.setClock(QStringLiteral("09:41"));
                PhoneRenderer renderer;
                ready.release();
                go.acquire();
                // The deep copy gives the kept frame pixels of its own, apart from the buffers of
                // a renderer that ends with the thread.
                frames[size_t(i)] = renderer.render(phone.state(), kScreen).copy();
            }));
            threads.back()->start();
        }
        ready.acquire(kThreads);
        go.release(kThreads);
        // The frames may be read only after every thread has finished, and waiting for each one
        // ensures that.
        for (auto& thread : threads)
            QVERIFY(thread->wait(60000));
        // All phones were given the same name and clock, so their frames must match pixel for
        // pixel.
        for (const QImage& frame : frames)
            QCOMPARE(frame, frames.front());
    }

    void gameShowsJoystickAndLookFingers()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        openApp(phone, 3);
        // Landscape UI (300, 500) is the left half, (1000, 400) the right half.
        const QPoint left = PhoneLayout::toPortrait(QPoint(300, 500), true);
        const QPoint right = PhoneLayout::toPortrait(QPoint(1000, 400), true);
        // The fingers land one after the other. The second press lists both, since each call
        // carries the full set of pointers and leaving one out would mean it was lifted.
        phone.touch(VirtualPhone::TouchDown, {left});
        phone.touch(VirtualPhone::TouchDown, {left, right});
        // The left finger moves 200 pixels to the right, from x 300 to 500. The knob follows only
        // 120 of them, to 420, while the centre stays where the finger first landed.
        phone.touch(VirtualPhone::TouchMove, {PhoneLayout::toPortrait(QPoint(500, 500), true), right});
        QVERIFY(phone.state().joystickActive);
        QVERIFY(phone.state().lookActive);
        QCOMPARE(phone.state().joystickCentre, QPoint(300, 500));
        QCOMPARE(phone.state().joystickKnob, QPoint(420, 500)); // clamped to the base radius
        QCOMPARE(phone.state().lookPoint, QPoint(1000, 400));
        phone.touch(VirtualPhone::TouchUp, {QPoint(-1, -1)});
        QVERIFY(!phone.state().joystickActive && !phone.state().lookActive);
        QCOMPARE(phone.state().app, PhoneState::App::Game); // a two-finger gesture is no tap
    }

    // Fingers on the fire and jump buttons press them (counted once per press, shown lit); they are
    // neither the joystick nor the look finger, which still work beside them.
    void gameButtonsReactToTaps()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        PhoneRenderer renderer;
        openApp(phone, 3);
        const QPoint fire = portraitCentre(PhoneLayout::gameButton(0), true);
        const QPoint jump = portraitCentre(PhoneLayout::gameButton(1), true);
        const QPoint move = PhoneLayout::toPortrait(QPoint(300, 500), true);
        // A point inside the fire button but away from its centre, where the finger and its marker
        // go, so that a colour change here comes from the button lighting up.
        const QPoint idle =
            PhoneLayout::toPortrait(PhoneLayout::gameButton(0).topLeft() + QPoint(20, 75), true);
        const QRgb unlit = renderer.render(phone.state(), kScreen).pixel(idle);
        phone.touch(VirtualPhone::TouchDown, {fire});
        // The fire finger stays down through this move and the next press, so it counts as one
        // press although three calls name it.
        phone.touch(VirtualPhone::TouchMove, {fire});
        phone.touch(VirtualPhone::TouchDown, {move, fire, jump});
        // One bit per button: fire is 1 and jump is 2, so both held make 3.
        QCOMPARE(phone.state().gameButtonsDown, 3);
        QCOMPARE(phone.state().gameButtonPresses, (QVector<int>{1, 1}));
        QVERIFY(phone.state().joystickActive);
        QVERIFY(!phone.state().lookActive);
        QVERIFY(renderer.render(phone.state(), kScreen).pixel(idle) != unlit);
        // The list holds the fingers that remain. Fire is missing from it and is released, which
        // leaves only jump's bit, 2.
        phone.touch(VirtualPhone::TouchUp, {move, jump});
        QCOMPARE(phone.state().gameButtonsDown, 2);
        phone.touch(VirtualPhone::TouchUp, {QPoint(-1, -1)});
        // A new press after a full release raises the count of fire from 1 to 2; jump stays at 1.
        tap(phone, fire);
        QCOMPARE(phone.state().gameButtonPresses, (QVector<int>{2, 1}));
        QCOMPARE(phone.state().gameButtonsDown, 0);
        QCOMPARE(renderer.render(phone.state(), kScreen).pixel(idle), unlit);
        QCOMPARE(phone.state().app, PhoneState::App::Game);
        snapshot(renderer, phone, QStringLiteral("game-buttons"));
    }

    void cameraAppAsksForTheCameraAndShowsPictures()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        // The signal's argument tells whether the camera is wanted: true when the app opens, false
        // when it is left.
        QSignalSpy requests(&phone, &VirtualPhone::cameraRequested);
        openApp(phone, 2);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toBool(), true);

        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPG"));
        QVERIFY(phone.picture(jpeg));
        // Undecodable data is refused and counted as an error, while the count and the size of the
        // last good picture stay as they were.
        QVERIFY(!phone.picture(QByteArray("not a jpeg")));
        QCOMPARE(phone.state().pictureCount, 1);
        QCOMPARE(phone.state().pictureErrors, 1);
        QCOMPARE(phone.state().pictureSize, QSize(320, 240));

        // A large picture is decoded at the size shown, keeping its own size for the figures.
        QImage large(1920, 1080, QImage::Format_RGB32);
        large.fill(QColor(0, 200, 0));
        QByteArray largeJpeg;
        QBuffer largeBuffer(&largeJpeg);
        largeBuffer.open(QIODevice::WriteOnly);
        QVERIFY(large.save(&largeBuffer, "JPG"));
        QVERIFY(phone.picture(largeJpeg));
        QCOMPARE(phone.state().pictureSize, QSize(1920, 1080));
        // The decoded image is at most 640 wide although the picture itself is 1920, and
        // pictureSize still reports the original.
        QVERIFY(phone.state().picture.width() <= 640);
        QCOMPARE(phone.state().pictureCount, 2);

        PhoneRenderer renderer;
        const QImage frame = renderer.render(phone.state(), kScreen);
        const QRgb centre = frame.pixel(360, 600);
        // JPEG is lossy and the picture is scaled, so the green of 200 is checked with generous
        // limits instead of an exact colour.
        QVERIFY(qGreen(centre) > 150 && qRed(centre) < 60);

        phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyBack);
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(1).at(0).toBool(), false);
    }

    void pointersOffTheScreenAreIgnored()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Phone 1"));
        // Only (360, 640) lies on the 720 x 1280 screen. The other two are dropped one by one,
        // without discarding the whole event.
        phone.touch(VirtualPhone::TouchDown, {QPoint(-5, 10), QPoint(100000, -100000), QPoint(360, 640)});
        QCOMPARE(phone.state().pointers, QVector<QPoint>{QPoint(360, 640)});
        // An empty list lifts all fingers, just as the point (-1, -1) does elsewhere.
        phone.touch(VirtualPhone::TouchMove, {});
        QVERIFY(phone.state().pointers.isEmpty());
    }

    // Not a check: writes every screen as PNG when KAVIO_DEVICES_SNAPSHOT_DIR is set.
    void snapshots()
    {
        VirtualPhone phone(QStringLiteral("PAD1"), QStringLiteral("Kavio Phone 1"));
        PhoneRenderer renderer;
        phone.setClock(QStringLiteral("09:41"));
        PhoneState::StreamFigures figures;
        figures.width = 720;
        figures.height = 1280;
        figures.fps = 25;
        figures.bitrateKbps = 4096;
        figures.streaming = true;
        figures.framesSent = 1234;
        phone.setStreamFigures(figures);
        snapshot(renderer, phone, QStringLiteral("home"));
        for (int i = 0; i < PhoneLayout::kAppCount; ++i) {
            // Relies on the phone being back on the home screen, which the Home key at the end of
            // each round ensures.
            openApp(phone, i);
            if (phone.state().app == PhoneState::App::Draw) {
                phone.touch(0, {QPoint(200, 400)});
                phone.touch(2, {QPoint(300, 500)});
                phone.touch(0, {QPoint(300, 500), QPoint(500, 800)});
                phone.touch(2, {QPoint(350, 600), QPoint(450, 900)});
            } else if (phone.state().app == PhoneState::App::Notes) {
                phone.inputText(QStringLiteral("Hello from the PC, grüße, 你好"));
                phone.key(1, 30);
                phone.key(2, 30);
                tap(phone, portraitCentre(PhoneLayout::notesCopy(false), false));
            } else if (phone.state().app == PhoneState::App::Camera) {
                QImage picture(640, 480, QImage::Format_RGB32);
                QPainter painter(&picture);
                QLinearGradient sky(0, 0, 0, 480);
                sky.setColorAt(0, QColor(0x3d, 0x5a, 0xfe));
                sky.setColorAt(1, QColor(0xff, 0xb3, 0x00));
                painter.fillRect(picture.rect(), sky);
                // Painting has to be finished before the image is encoded below.
                painter.end();
                QByteArray jpeg;
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::WriteOnly);
                picture.save(&buffer, "JPG");
                phone.picture(jpeg);
            } else if (phone.state().app == PhoneState::App::Files) {
                // Sizes of very different magnitude, 48 MiB, 20 KiB and 312 bytes, and one
                // overlong name show how the list formats and shortens its entries.
                phone.setDownloads(
                    {{QStringLiteral("holiday photos.zip"), 48 * 1024 * 1024},
                     {QStringLiteral("a rather long name of a document that is cut.pdf"), 20480},
                     {QStringLiteral("notes.txt"), 312}});
            } else if (phone.state().app == PhoneState::App::Game) {
                phone.touch(0, {PhoneLayout::toPortrait(QPoint(300, 500), true),
                                PhoneLayout::toPortrait(QPoint(1000, 400), true)});
                phone.touch(2, {PhoneLayout::toPortrait(QPoint(380, 450), true),
                                PhoneLayout::toPortrait(QPoint(1050, 380), true)});
            }
            // Taken before the fingers are lifted, so the markers and the game's active joystick
            // are in the picture.
            snapshot(renderer, phone, PhoneLayout::appName(phone.state().app).toLower());
            phone.touch(1, {QPoint(-1, -1)});
            phone.key(VirtualPhone::KeyClick, VirtualPhone::KeyHome);
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestVirtualPhone)
#include "tst_virtualphone.moc"
