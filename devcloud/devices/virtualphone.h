#pragma once

#include "devices/keytyper.h"
#include "devices/phonestate.h"
#include "devices/tonesynth.h"

#include <QObject>

class QTimer;

// One virtual phone's behaviour: how it reacts to touches, keys, text and pictures from the PC, which
// app is open, its orientation and its camera wish. Lives on the main thread; owns its state.
// Every change that alters the screen emits changed(); the owner renders a new frame for it. A touch
// that changes nothing but the touch markers emits pointersChanged() instead (the owner then knows
// that only the markers' pixels changed).
class VirtualPhone : public QObject
{
    Q_OBJECT
public:
    enum TouchAction
    {
        TouchDown = 0,
        TouchUp = 1,
        TouchMove = 2
    };
    enum KeyAction
    {
        KeyDown = 1,
        KeyUp = 2,
        KeyClick = 3
    };
    // Linux input-event key codes the phone reacts to.
    enum KeyCode
    {
        KeyBackspace = 14,
        KeyEnter = 28,
        KeyVolumeDown = 114,
        KeyVolumeUp = 115,
        KeyMenu = 139,
        KeyBack = 158,
        KeyHome = 172
    };

    explicit VirtualPhone(const QString& padCode, const QString& label, QObject* parent = nullptr);

    const PhoneState& state() const { return m_state; }
    void setLabel(const QString& label);
    void setClock(const QString& clock);
    void setStreamFigures(const PhoneState::StreamFigures& figures);
    // The files app's list: the stored downloads, newest first.
    void setDownloads(const QVector<PhoneState::Download>& downloads);

    // A touch: action 0 down, 1 up, 2 move, with every pointer still down after the change in portrait
    // device pixels; the single pair (-1, -1) means none. Pointers outside the screen are ignored.
    void touch(int action, const QVector<QPoint>& pointers);
    // A key: action 1 down, 2 up, 3 click; code in the Linux input-event space. Down and click act;
    // printable keys type into the notes field as the phone's keyboard does (KeyTyper), with the
    // meta state that the modifier keys' downs and ups set.
    void key(int action, int code);
    // Lets go of held modifier keys: the PC that held them went away.
    void releaseKeys();
    // Text typed on the PC; goes to the notes field.
    void inputText(const QString& text);
    // A JPEG picture from the PC's camera. Returns false when it does not decode (it is counted).
    bool picture(const QByteArray& jpeg);
    // The device asks for the PC's camera (opening the camera app) or gives it back.
    void setCamera(bool on);
    void toggleOrientation();
    // Shows busy content over the whole screen (portrait, touches still marked), animated at
    // BusyScene::kFps, or the apps again (Still). A reset keeps it.
    void setContent(PhoneState::Content content);
    // Back to a freshly booted phone: home screen, portrait, nothing drawn or typed, camera off;
    // the downloads stay.
    void reset();

signals:
    void changed();
    void pointersChanged();
    void orientationChanged(bool landscape);
    void cameraRequested(bool on);
    // The phone makes a sound: a tone for every finger put down (outside the game), a melody when
    // the game opens, a sound of its own for each game button pressed.
    void sound(ToneSynth::Cue cue);
    // The phone's clipboard now holds text (the notes app's copy button; every press counts).
    void clipboardChanged(const QString& text);

private:
    void openApp(PhoneState::App app);
    void goHome();
    void goBack();
    void setLandscape(bool landscape);
    // Whether the tap changed what the screen shows (beyond the touch markers).
    bool tap(const QPoint& ui);
    void updateStrokes(int action, const QVector<QPoint>& uiPointers);
    void updateGame(const QVector<QPoint>& uiPointers);
    void logKey(int action, int code);
    void appendText(const QString& text);
    void copyNotes();
    // Whether the open app's screen shows nothing of the pointers but their markers (taps aside).
    bool ignoresPointers() const;
    void showVolume();

    PhoneState m_state;
    KeyTyper m_typer;
    QTimer* m_volumeTimer;
    QTimer* m_contentTimer;
    QVector<int> m_strokeOfPointer; // drawing app: stroke index of each pointer slot
    QPoint m_tapStart;              // UI coordinates of the single finger that may become a tap
    bool m_tapCandidate = false;
};
