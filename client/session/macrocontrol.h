#pragma once

#include "session/macroformat.h"
#include "session/macroplaydialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

class DeviceSession;
class MacroLibrary;
class MacroPlayer;
class MacroRecorder;
class MenuButton;
class QLabel;
class QWidget;
class VideoView;

// The macros of one device view (a device window or a group's master): the record button and
// Ctrl+Alt+M record the input the user gives the device and, on the stop, ask for a name and save
// the macro in the library; the play button and Ctrl+Alt+P open the replay choice (which macro,
// how many times or in a loop, at which speed). While a replay runs, a banner over the video shows
// it, and any key, click or wheel on the window stops it at once, lifting every finger (Escape and a
// press on a macro button go no further). Replayed input goes to the session; on a group's master the group
// window connects the player's signals to its members as well.
//
// GUI thread; created and owned by the window (Qt parent `window`); the session, the view and the
// buttons outlive it.
class MacroControl : public QObject
{
    Q_OBJECT

public:
    MacroControl(QWidget* window, DeviceSession* session, VideoView* view, MenuButton* recordButton,
                 MenuButton* playButton, MacroLibrary* library = nullptr);
    ~MacroControl() override;

    MacroRecorder* recorder() const { return m_recorder; }
    MacroPlayer* player() const { return m_player; }
    MacroLibrary* library() const { return m_library; }
    QLabel* banner() const { return m_banner; }
    MacroPlayDialog* playDialog() const { return m_dialog; }

    bool isRecording() const;
    bool isPlaying() const;
    // Starts recording; false while a replay runs or without a stream size.
    bool startRecording();
    // Ends the recording and saves it as `name` (replacing one of that name); the macro saved, empty
    // when there was nothing to save.
    Macro stopRecording(const QString& name);
    // The button and the shortcut: starts, or stops and asks for the name.
    void toggleRecording();
    // Replays `macro` (MacroPlayer::play); recording stops first.
    bool play(const Macro& macro, int times, double speed);
    void stopPlaying();
    // Opens (or raises) the replay choice.
    void openPlayDialog();

    // Input the user gave the device outside the view's signals (keys, text typed or pasted).
    void recordKey(int action, int code);
    void recordText(const QString& text);

    // The name proposed for a new macro.
    static QString proposedName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPlayingChanged(bool playing);
    void showBanner(const QString& text);
    void updateButtons();

    QWidget* m_window;
    DeviceSession* m_session;
    MenuButton* m_recordButton;
    MenuButton* m_playButton;
    MacroLibrary* m_library;   // Qt child when made here
    MacroRecorder* m_recorder; // Qt child
    MacroPlayer* m_player;     // Qt child
    QLabel* m_banner;          // child of the view
    QPointer<MacroPlayDialog> m_dialog;
    bool m_filtering = false;
};
