/*
 * Models the phone's behaviour as one PhoneState that touches, keys, text, pictures and timers
 * alter. Touches are converted to the coordinates of the current orientation, fed to the open app,
 * and treated as a tap once the finger lifts. App switches go through openApp(), which keeps the
 * camera, the orientation and the sounds in step with the app shown. Drawing is left to whoever
 * listens: changed() calls for a full repaint, pointersChanged() says that only the finger markers
 * moved. The inner helpers do not emit changed() themselves; their public callers do so once the
 * state is complete.
 */
#include "devices/virtualphone.h"

#include "devices/busyscene.h"
#include "devices/devicelog.h"
#include "devices/phonelayout.h"

#include <QBuffer>
#include <QImageReader>
#include <QTimer>

#include <cmath>

namespace {
// Compared with the Manhattan distance in UI pixels: a finger that drifts 20 across and 12 down
// (32) still taps, one pixel more and it does not.
constexpr int kTapSlop = 32;
// Together with kMaxStrokePoints this bounds the drawing at 64 * 4096 = 262144 points, however
// long a client draws.
constexpr int kMaxStrokes = 64;
constexpr int kMaxStrokePoints = 4096;
constexpr int kMaxTextLength = 4000;
constexpr int kKeyLogLength = 12;
constexpr int kMaxPictureSide = 4096;
constexpr QSize kPictureShown(640, 820);

// Used only for the key log. A code without a name gives an empty string, and logKey() then shows
// just the number.
QString keyName(int code)
{
    static const char* const letters[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
    static const char* const home[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L"};
    static const char* const bottom[] = {"Z", "X", "C", "V", "B", "N", "M"};
    switch (code) {
    case 0:
        return QStringLiteral("KEEP-ALIVE");
    case 1:
        return QStringLiteral("ESC");
    case 14:
        return QStringLiteral("BACKSPACE");
    case 15:
        return QStringLiteral("TAB");
    case 28:
        return QStringLiteral("ENTER");
    case 29:
        return QStringLiteral("CTRL");
    case 42:
        return QStringLiteral("SHIFT");
    case 54:
        return QStringLiteral("RIGHT SHIFT");
    case 56:
        return QStringLiteral("ALT");
    case 58:
        return QStringLiteral("CAPS LOCK");
    case 57:
        return QStringLiteral("SPACE");
    case 97:
        return QStringLiteral("RIGHT CTRL");
    case 100:
        return QStringLiteral("RIGHT ALT");
    case 103:
        return QStringLiteral("UP");
    case 105:
        return QStringLiteral("LEFT");
    case 106:
        return QStringLiteral("RIGHT");
    case 108:
        return QStringLiteral("DOWN");
    case 114:
        return QStringLiteral("VOLUME DOWN");
    case 115:
        return QStringLiteral("VOLUME UP");
    case 139:
        return QStringLiteral("MENU");
    case 158:
        return QStringLiteral("BACK");
    case 172:
        return QStringLiteral("HOME");
    default:
        break;
    }
    // The digit row runs 1 to 9 and then 0: code 2 gives 1, code 10 gives 9, and code 11 gives 10
    // % 10 = 0.
    if (code >= 2 && code <= 11)
        return QString::number((code - 1) % 10);
    // Each letter row has consecutive codes, so the distance from its first code is the index: 16
    // is Q, 30 is A, 44 is Z. The ranges must match the array lengths.
    if (code >= 16 && code <= 25)
        return QString::fromLatin1(letters[code - 16]);
    if (code >= 30 && code <= 38)
        return QString::fromLatin1(home[code - 30]);
    if (code >= 44 && code <= 50)
        return QString::fromLatin1(bottom[code - 44]);
    return QString();
}

QString actionName(int action)
{
    switch (action) {
    case VirtualPhone::KeyDown:
        return QStringLiteral("down");
    case VirtualPhone::KeyUp:
        return QStringLiteral("up");
    case VirtualPhone::KeyClick:
        return QStringLiteral("click");
    default:
        return QStringLiteral("action %1").arg(action);
    }
}

// No finger down can be expressed in two ways, an empty list or the single point (-1, -1).
bool isNone(const QVector<QPoint>& pointers)
{
    return pointers.isEmpty() || (pointers.size() == 1 && pointers.first() == QPoint(-1, -1));
}
} // namespace

VirtualPhone::VirtualPhone(const QString& padCode, const QString& label, QObject* parent)
    : QObject(parent), m_volumeTimer(new QTimer(this)), m_contentTimer(new QTimer(this))
{
    // Qt's default coarse timer may be off by about 5 percent, which would show as uneven motion
    // at frame intervals.
    m_contentTimer->setTimerType(Qt::PreciseTimer);
    m_contentTimer->setInterval(1000 / BusyScene::kFps);
    connect(m_contentTimer, &QTimer::timeout, this, [this] {
        ++m_state.contentTick;
        emit changed();
    });
    m_state.padCode = padCode;
    m_state.label = label;
    m_volumeTimer->setSingleShot(true);
    m_volumeTimer->setInterval(1500);
    connect(m_volumeTimer, &QTimer::timeout, this, [this] {
        m_state.volumeVisible = false;
        emit changed();
    });
}

void VirtualPhone::setLabel(const QString& label)
{
    if (label == m_state.label)
        return;
    m_state.label = label;
    emit changed();
}

void VirtualPhone::setClock(const QString& clock)
{
    // The clock is set on each tick, but an unchanged text must not cause a repaint and with it a
    // new frame.
    if (clock == m_state.clock)
        return;
    m_state.clock = clock;
    emit changed();
}

void VirtualPhone::setStreamFigures(const PhoneState::StreamFigures& figures)
{
    // A reference into m_state, so the comparisons have to be finished before the new figures are
    // assigned.
    const PhoneState::StreamFigures& old = m_state.stream;
    const bool shownInStatusBar = old.width != figures.width || old.height != figures.height ||
                                  old.fps != figures.fps || old.bitrateKbps != figures.bitrateKbps ||
                                  old.streaming != figures.streaming;
    const bool shownInSettings = shownInStatusBar || old.connections != figures.connections ||
                                 old.framesSent != figures.framesSent || old.keyFrames != figures.keyFrames ||
                                 old.videoBytes != figures.videoBytes;
    // Stored even when nothing visible changed, so the Settings app shows current numbers as soon
    // as it is opened.
    m_state.stream = figures;
    if (shownInStatusBar || (shownInSettings && m_state.app == PhoneState::App::Settings))
        emit changed();
}

void VirtualPhone::setDownloads(const QVector<PhoneState::Download>& downloads)
{
    m_state.downloads = downloads;
    emit changed();
}

void VirtualPhone::touch(int action, const QVector<QPoint>& pointers)
{
    // The state keeps the portrait points, which the finger markers use, while hit tests use the
    // converted ones in ui. Points off the screen are dropped, so a touch entirely outside it
    // counts as no finger at all.
    QVector<QPoint> portrait;
    if (!isNone(pointers)) {
        const QRect screen(0, 0, PhoneLayout::kPortraitWidth, PhoneLayout::kPortraitHeight);
        for (const QPoint& p : pointers) {
            if (screen.contains(p))
                portrait.append(p);
        }
    }
    QVector<QPoint> ui;
    ui.reserve(portrait.size());
    for (const QPoint& p : portrait)
        ui.append(PhoneLayout::toUi(p, m_state.landscape));

    // Has to be read before the pointers are replaced: a tap can begin only when no finger was
    // down.
    const bool wasIdle = m_state.pointers.isEmpty();
    m_state.pointers = portrait;

    // A tap needs one finger from start to end. A second finger or a drift beyond kTapSlop cancels
    // it, and it stays cancelled until a finger goes down on an idle screen again.
    if (action == TouchDown && wasIdle && ui.size() == 1) {
        m_tapCandidate = true;
        m_tapStart = ui.first();
    } else if (ui.size() > 1) {
        m_tapCandidate = false;
    } else if (m_tapCandidate && ui.size() == 1 && (ui.first() - m_tapStart).manhattanLength() > kTapSlop) {
        m_tapCandidate = false;
    }

    if (action == TouchDown && !ui.isEmpty() && m_state.app != PhoneState::App::Game)
        emit sound(ToneSynth::Cue::Tap);
    // The open app sees the touch before the tap below is carried out, since the tap may switch to
    // another app.
    if (m_state.app == PhoneState::App::Draw)
        updateStrokes(action, ui);
    if (m_state.app == PhoneState::App::Game)
        updateGame(ui);

    // The tap acts where the finger went down, not where it was lifted; the lifting event may
    // carry no position.
    if (ui.isEmpty() && m_tapCandidate) {
        m_tapCandidate = false;
        bool screenChanged = true;
        // With the menu open a tap only closes it and is not passed on to what lies beneath.
        if (m_state.menuVisible)
            m_state.menuVisible = false;
        else
            screenChanged = tap(m_tapStart);
        if (screenChanged) {
            emit changed();
            return;
        }
    }
    // Nothing but the markers changed in these apps, so a small repaint is enough. Other apps draw
    // from the pointers and need the full one.
    if (ignoresPointers())
        emit pointersChanged();
    else
        emit changed();
}

bool VirtualPhone::ignoresPointers() const
{
    switch (m_state.app) {
    case PhoneState::App::Home:
    case PhoneState::App::Notes:
    case PhoneState::App::Camera:
    case PhoneState::App::Settings:
    case PhoneState::App::Files:
        return true;
    // An app not listed falls back to full repaints, which cost more but never leave stale pixels.
    // Add one to the list only if its drawing does not depend on the fingers.
    default:
        return false;
    }
}

void VirtualPhone::key(int action, int code)
{
    logKey(action, code);
    // KeyUp is left out, so a press sent as down and up changes the volume or toggles the menu
    // once, not twice.
    if (action == KeyDown || action == KeyClick) {
        switch (code) {
        case KeyHome:
            goHome();
            break;
        case KeyBack:
            goBack();
            break;
        case KeyMenu:
            m_state.menuVisible = !m_state.menuVisible;
            break;
        case KeyVolumeUp:
            m_state.volume = qMin(15, m_state.volume + 1);
            showVolume();
            break;
        case KeyVolumeDown:
            m_state.volume = qMax(0, m_state.volume - 1);
            showVolume();
            break;
        default:
            break;
        }
    }
    // The typer gets the event whatever its action or code, including releases. The resulting text
    // goes into the notes even while another app is open.
    const KeyTyper::Typed typed = m_typer.key(action, code);
    // Erasing comes before appending; on an empty text chop() does nothing.
    if (typed.erase)
        m_state.text.chop(1);
    appendText(typed.text);
    emit changed();
}

void VirtualPhone::releaseKeys()
{
    m_typer.releaseModifiers();
}

void VirtualPhone::inputText(const QString& text)
{
    appendText(text);
    emit changed();
}

void VirtualPhone::appendText(const QString& text)
{
    m_state.text.append(text);
    // The newest text is kept: 3990 characters plus 20 make 4010, so the first 10 go.
    if (m_state.text.size() > kMaxTextLength)
        m_state.text = m_state.text.right(kMaxTextLength);
}

bool VirtualPhone::picture(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPG");
    // The size comes from the JPEG header, so an oversized picture is turned down before memory is
    // spent on decoding it.
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide) {
        // Decoded straight at the size shown: the JPEG decoder scales while it decodes.
        if (size.width() > kPictureShown.width() || size.height() > kPictureShown.height())
            reader.setScaledSize(size.scaled(kPictureShown, Qt::KeepAspectRatio));
        // A 1280 x 960 picture is scaled to fit 640 x 820 with its aspect ratio kept, and so is
        // read as 640 x 480. A smaller picture is not enlarged.
        image = reader.read();
    }
    // An unreadable header, a side over the limit and a failed decode all end here with a null
    // image. The previous picture and its size stay in place.
    if (image.isNull()) {
        ++m_state.pictureErrors;
        qCWarning(lcDevices) << m_state.padCode << "picture of" << jpeg.size() << "bytes does not decode";
        emit changed();
        return false;
    }
    ++m_state.pictureCount;
    // The size as sent, not the reduced one, because it is what the picture event reports.
    m_state.pictureSize = size;
    m_state.picture = image.convertToFormat(QImage::Format_RGB32);
    emit changed();
    return true;
}

void VirtualPhone::setCamera(bool on)
{
    if (on) {
        openApp(PhoneState::App::Camera);
    } else if (m_state.cameraOn) {
        // The signal is sent only if the camera was really on. SimulatedDevice::requestCamera()
        // relies on this to know whether it must send the request itself.
        m_state.cameraOn = false;
        emit cameraRequested(false);
    }
    emit changed();
}

void VirtualPhone::toggleOrientation()
{
    setLandscape(!m_state.landscape);
    emit changed();
}

void VirtualPhone::reset()
{
    const bool wasLandscape = m_state.landscape;
    // Starts from defaults and copies over what outlives a restart, so a new PhoneState field is
    // reset unless it is added here. The content timer may keep running because the content and
    // its tick are carried over.
    PhoneState fresh;
    fresh.label = m_state.label;
    fresh.padCode = m_state.padCode;
    fresh.clock = m_state.clock;
    fresh.stream = m_state.stream;
    fresh.downloads = m_state.downloads; // they are on the device's storage
    fresh.content = m_state.content;
    fresh.contentTick = m_state.contentTick;
    // The strokes cleared here count as dropped, so dropped plus present never goes back: 10
    // dropped and 5 on the canvas become 15 and 0.
    fresh.strokesDropped = m_state.strokesDropped + m_state.strokes.size();
    m_state = fresh;
    // These are indices into the stroke list that has just been emptied.
    m_strokeOfPointer.clear();
    m_tapCandidate = false;
    m_typer.reset();
    m_volumeTimer->stop();
    if (wasLandscape)
        emit orientationChanged(false);
    emit changed();
}

void VirtualPhone::setContent(PhoneState::Content content)
{
    if (content == m_state.content)
        return;
    m_state.content = content;
    // The timer runs only for moving content; a still phone must not emit changed() at frame rate.
    if (content == PhoneState::Content::Still)
        m_contentTimer->stop();
    else
        m_contentTimer->start();
    emit changed();
}

void VirtualPhone::openApp(PhoneState::App app)
{
    // Leaving the camera app switches the camera off before the app changes. Opening it again
    // while it is on sends no second request, as the check at the end sees cameraOn still set.
    if (m_state.app == PhoneState::App::Camera && app != PhoneState::App::Camera && m_state.cameraOn) {
        m_state.cameraOn = false;
        emit cameraRequested(false);
    }
    const PhoneState::App previous = m_state.app;
    m_state.app = app;
    m_state.menuVisible = false;
    if (app == PhoneState::App::Game && previous != PhoneState::App::Game)
        emit sound(ToneSynth::Cue::GameStart);
    // The game forces landscape, and leaving it goes back to portrait. Switching between other
    // apps keeps the orientation the user chose.
    if (app == PhoneState::App::Game)
        setLandscape(true);
    else if (previous == PhoneState::App::Game)
        setLandscape(false);
    if (app == PhoneState::App::Camera && !m_state.cameraOn) {
        m_state.cameraOn = true;
        emit cameraRequested(true);
    }
}

void VirtualPhone::goHome()
{
    openApp(PhoneState::App::Home);
}

void VirtualPhone::goBack()
{
    if (m_state.menuVisible)
        m_state.menuVisible = false;
    else if (m_state.app != PhoneState::App::Home)
        goHome();
}

void VirtualPhone::setLandscape(bool landscape)
{
    if (m_state.landscape == landscape)
        return;
    m_state.landscape = landscape;
    // Joystick, look point and tap start are in UI coordinates, which mean other places after a
    // turn. A finger still down starts afresh with the next touch event.
    m_state.joystickActive = false;
    m_state.lookActive = false;
    m_state.gameButtonsDown = 0;
    m_tapCandidate = false;
    emit orientationChanged(landscape);
}

// Returns whether the tap was used, in which case touch() repaints everything. The navigation bar
// is tested before the app's own areas, so it wins where they overlap.
bool VirtualPhone::tap(const QPoint& ui)
{
    const bool landscape = m_state.landscape;
    // In the game only the exit area reacts to taps. Its buttons work while held and are handled
    // in updateGame().
    if (m_state.app == PhoneState::App::Game) {
        if (!PhoneLayout::gameExit().contains(ui))
            return false;
        goHome();
        return true;
    }
    if (PhoneLayout::navBack(landscape).contains(ui)) {
        goBack();
        return true;
    }
    if (PhoneLayout::navHome(landscape).contains(ui)) {
        goHome();
        return true;
    }
    if (PhoneLayout::navMenu(landscape).contains(ui)) {
        m_state.menuVisible = true;
        return true;
    }
    if (m_state.app == PhoneState::App::Home) {
        for (int i = 0; i < PhoneLayout::kAppCount; ++i) {
            if (PhoneLayout::appIcon(landscape, i).contains(ui)) {
                openApp(PhoneLayout::appAt(i));
                return true;
            }
        }
        return false;
    }
    if (PhoneLayout::titleBack(landscape).contains(ui)) {
        goBack();
        return true;
    }
    if (m_state.app == PhoneState::App::Notes && PhoneLayout::notesCopy(landscape).contains(ui)) {
        copyNotes();
        return true;
    }
    return false;
}

void VirtualPhone::copyNotes()
{
    // Copying nothing leaves the earlier clipboard as it was and tells no client.
    if (m_state.text.isEmpty())
        return;
    m_state.clipboard = m_state.text;
    emit clipboardChanged(m_state.clipboard);
}

void VirtualPhone::updateStrokes(int action, const QVector<QPoint>& uiPointers)
{
    // Pointers carry no ids: a slot keeps its stroke until a finger lifts, then every remaining
    // finger starts a new one.
    if (action == TouchUp || uiPointers.isEmpty())
        m_strokeOfPointer.clear();
    const QRect canvas = PhoneLayout::content(m_state.landscape);
    // -1 marks a finger that has no stroke yet.
    while (m_strokeOfPointer.size() < uiPointers.size())
        m_strokeOfPointer.append(-1);
    for (int i = 0; i < uiPointers.size(); ++i) {
        // A finger outside the canvas adds no points but keeps its slot, so on its return it
        // continues the same stroke.
        const QPoint& p = uiPointers.at(i);
        if (!canvas.contains(p))
            continue;
        int& stroke = m_strokeOfPointer[i];
        if (stroke < 0 || stroke >= m_state.strokes.size()) {
            // Removing the oldest stroke shifts the rest down by one, so the stored indices
            // follow. With 64 strokes, 63 remain, the new one makes 64 again and gets index 63. A
            // finger whose own stroke was removed drops to -1 and starts a new one at its next
            // point.
            if (m_state.strokes.size() >= kMaxStrokes) {
                m_state.strokes.removeFirst();
                ++m_state.strokesDropped;
                for (int& s : m_strokeOfPointer)
                    --s;
            }
            m_state.strokes.append(QVector<QPoint>());
            stroke = m_state.strokes.size() - 1;
        }
        QVector<QPoint>& points = m_state.strokes[stroke];
        // A full stroke silently takes no more points, yet stays assigned to its finger until a
        // lift.
        if (points.size() < kMaxStrokePoints)
            points.append(p);
    }
}

void VirtualPhone::updateGame(const QVector<QPoint>& uiPointers)
{
    constexpr int kJoystickRadius = 120;
    const int half = PhoneLayout::uiSize(true).width() / 2;
    const QPoint* left = nullptr;
    const QPoint* right = nullptr;
    int buttonsDown = 0;
    // Buttons take precedence. Of the remaining fingers, the first in the left half steers and the
    // first in the right half looks; further ones are ignored.
    for (const QPoint& p : uiPointers) {
        int button = -1;
        for (int i = 0; i < PhoneLayout::kGameButtons && button < 0; ++i) {
            if (PhoneLayout::gameButton(i).contains(p))
                button = i;
        }
        if (button >= 0) {
            // A finger on a button presses it; it is neither the joystick nor the look finger.
            if (!(m_state.gameButtonsDown & (1 << button)) && !(buttonsDown & (1 << button))) {
                // Counts only the moment of pressing: the button was not down in the previous
                // event, still held in gameButtonsDown, nor already pressed by another finger in
                // this one. Holding it therefore gives one press and one sound.
                ++m_state.gameButtonPresses[button];
                emit sound(button == 0 ? ToneSynth::Cue::Fire : ToneSynth::Cue::Jump);
            }
            buttonsDown |= 1 << button;
        } else if (p.x() < half && !left)
            left = &p;
        else if (p.x() >= half && !right)
            right = &p;
    }
    if (left) {
        if (!m_state.joystickActive)
            m_state.joystickCentre = *left;
        m_state.joystickActive = true;
        // The centre is wherever the finger first landed, and the knob stays within the radius. An
        // offset of (160, 120) has length 200, so it is scaled by 120 / 200 to (96, 72), keeping
        // its direction.
        QPoint offset = *left - m_state.joystickCentre;
        const double length = std::hypot(offset.x(), offset.y());
        if (length > kJoystickRadius)
            offset = QPoint(qRound(offset.x() * kJoystickRadius / length),
                            qRound(offset.y() * kJoystickRadius / length));
        m_state.joystickKnob = m_state.joystickCentre + offset;
    } else {
        m_state.joystickActive = false;
    }
    if (right) {
        if (!m_state.lookActive)
            m_state.lookCentre = *right;
        m_state.lookActive = true;
        m_state.lookPoint = *right;
    } else {
        m_state.lookActive = false;
    }
    // Written last, because the loop above compares against the previous event's buttons.
    m_state.gameButtonsDown = buttonsDown;
}

void VirtualPhone::logKey(int action, int code)
{
    ++m_state.keyEventCount;
    const QString name = keyName(code);
    // Code 30 pressed gives "key 30 A  down". The count above goes on growing while the log keeps
    // just the last kKeyLogLength lines.
    QString line = QStringLiteral("key %1").arg(code);
    if (!name.isEmpty())
        line += QStringLiteral(" %1").arg(name);
    line += QStringLiteral("  %1").arg(actionName(action));
    m_state.keyLog.append(line);
    while (m_state.keyLog.size() > kKeyLogLength)
        m_state.keyLog.removeFirst();
}

void VirtualPhone::showVolume()
{
    m_state.volumeVisible = true;
    // Starting a running timer restarts it, so the volume display vanishes 1.5 seconds after the
    // last press, not the first.
    m_volumeTimer->start();
}
