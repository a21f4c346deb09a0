#pragma once

#include <QWidget>

class MenuButton;

// The narrow function bar beside a device's video: hardware keys (home, volume up and down),
// screen capture, rotation, key editing and applying the last key binding. It only emits; the
// window connects the signals. Never takes focus. GUI thread.
class MenuBar : public QWidget
{
    Q_OBJECT

public:
    // Device key codes of the hardware-key buttons.
    static constexpr int kKeyHome = 172;
    static constexpr int kKeyVolumeUp = 115;
    static constexpr int kKeyVolumeDown = 114;

    explicit MenuBar(QWidget* parent = nullptr);

signals:
    // A hardware key to send as one click.
    void functionBtnClicked(int keyType);
    void screenCaptureBtnClicked();
    void screenRotateBtnClicked();
    void keyboardMapBtnClicked();
    void applyKeyBindingBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuButton* addButton(const QString& icon, const QString& tip);
};
