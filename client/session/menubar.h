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
//
// When the bar is too low for every button, the buttons that do not fit (the last ones, in their
// order) move to a panel that the bar's "more" button opens beside it; a button keeps its state and
// connections wherever it is shown, and the panel closes once one of its buttons is clicked.
class MenuBar : public QWidget
{
    Q_OBJECT

public:
    // Device key codes of the hardware-key buttons.
    static constexpr int kKeyHome = 172;
    static constexpr int kKeyVolumeUp = 115;
    static constexpr int kKeyVolumeDown = 114;

    explicit MenuBar(QWidget* parent = nullptr);

    // Every function button, top to bottom, "more" and "?" excluded, whether in the bar or the panel.
    const QVector<MenuButton*>& buttons() const { return m_buttons; }
    // Shown while some buttons live in the panel; opens and closes it.
    MenuButton* moreButton() const { return m_more; }
    MenuButton* helpButton() const { return m_help; }
    // The panel of the buttons that do not fit (a popup window owned by the bar).
    QWidget* overflowPanel() const { return m_overflow; }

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
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A language change sets the tips again in the new language.
    void changeEvent(QEvent* event) override;

private:
    // tip: the untranslated text (QT_TR_NOOP), or null for a tip its owner sets.
    MenuButton* addButton(const QString& icon, const char* tip);
    void retranslate();
    void showRecordTip();
    // Places the buttons that fit in the bar and moves the rest to the panel.
    void placeButtons();
    void showOverflow();

    QVector<QPair<MenuButton*, const char*>> m_tips;
    QVector<MenuButton*> m_buttons;
    bool m_recording = false;

    MenuButton* m_sound = nullptr;
    MenuButton* m_record = nullptr;
    MenuButton* m_mapping = nullptr;
    QLabel* m_recordTime = nullptr;
    MenuButton* m_macroRecord = nullptr;
    MenuButton* m_macroPlay = nullptr;
    MenuButton* m_more = nullptr;
    MenuButton* m_help = nullptr;
    QWidget* m_overflow = nullptr;
};
