#pragma once

#include <QDialog>

class MacroLibrary;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The replay choice of a device view: a saved macro, how many times (or in a loop) and the speed.
// Modeless; Play emits playRequested and closes, Delete removes the chosen macro from the library.
// Follows the library's changes. GUI thread; the library outlives it.
class MacroPlayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MacroPlayDialog(MacroLibrary* library, QWidget* parent = nullptr);

    QComboBox* macroBox() const { return m_macros; }
    QSpinBox* timesBox() const { return m_times; }
    QCheckBox* loopBox() const { return m_loop; }
    QComboBox* speedBox() const { return m_speed; }
    QPushButton* playButton() const { return m_play; }

signals:
    // times is MacroPlayer::kLoop for a loop.
    void playRequested(const QString& name, int times, double speed);

private:
    void fill();

    MacroLibrary* m_library;
    QComboBox* m_macros;
    QSpinBox* m_times;
    QCheckBox* m_loop;
    QComboBox* m_speed;
    QPushButton* m_play;
    QPushButton* m_delete;
};
