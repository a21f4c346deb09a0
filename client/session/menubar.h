#pragma once

#include <QPair>
#include <QVector>
#include <QWidget>

class MenuButton;
class QLabel;

// The narrow function bar beside a device's video: hardware keys (home, volume up and down),
// screen capture, rotation, key editing, applying the last key binding, the key-mapping switch,
// screen recording (its running time under the button), the device's sound (mute), macros (record,
// play) and, at the bottom, "?" for the list of keyboard shortcuts. It only emits; the window connects
// the signals. Never takes focus. GUI thread.
class MenuBar : public QWidget
{
    Q_OBJECT

public:
    // Device key codes of the hardware-key buttons.
    static constexpr int kKeyHome = 172;
    static constexpr int kKeyVolumeUp = 115;
    static constexpr int kKeyVolumeDown = 114;

    explicit MenuBar(QWidget* parent = nullptr);

    // Shows the record button as running with elapsed ("mm:ss") under it, or as idle.
    void setRecording(bool on, const QString& elapsed = QString());
    MenuButton* recordButton() const { return m_record; }
    // The button of the device's sound (DeviceSound drives it).
    MenuButton* soundButton() const { return m_sound; }
    QLabel* recordTime() const { return m_recordTime; }
    // The macro buttons (MacroControl drives them).
    MenuButton* macroRecordButton() const { return m_macroRecord; }
    MenuButton* macroPlayButton() const { return m_macroPlay; }
    // The key-mapping switch: checked (highlighted) while the mapped keys are on.
    MenuButton* mappingButton() const { return m_mapping; }
    void setMappingEnabled(bool on);

signals:
    // A hardware key to send as one click.
    void functionBtnClicked(int keyType);
    void screenCaptureBtnClicked();
    void recordBtnClicked();
    void soundBtnClicked();
    void screenRotateBtnClicked();
    void keyboardMapBtnClicked();
    void applyKeyBindingBtnClicked();
    // The user asks to switch the mapped keys off or on.
    void mappingToggleClicked();
    // The "?" button: the list of keyboard shortcuts.
    void helpBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A language change sets the tips again in the new language.
    void changeEvent(QEvent* event) override;

private:
    // tip: the untranslated text (QT_TR_NOOP), or null for a tip its owner sets.
    MenuButton* addButton(const QString& icon, const char* tip);
    void retranslate();
    void showRecordTip();

    QVector<QPair<MenuButton*, const char*>> m_tips;
    bool m_recording = false;

    MenuButton* m_sound = nullptr;
    MenuButton* m_record = nullptr;
    MenuButton* m_mapping = nullptr;
    QLabel* m_recordTime = nullptr;
    MenuButton* m_macroRecord = nullptr;
    MenuButton* m_macroPlay = nullptr;
};
