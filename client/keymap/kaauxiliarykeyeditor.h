#pragma once

#include <QWidget>

class KaAuxiliaryKey;
class QDoubleSpinBox;
class QLineEdit;

// The popup a mapped key opens from its edit button: the key's note and, for the crosshair, the
// mouse sensitivity. A frameless tool window owned by its key (its Qt parent). GUI thread only.
class KaAuxiliaryKeyEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kMinDpi = 1.0;
    static constexpr double kMaxDpi = 20.0;

    explicit KaAuxiliaryKeyEditor(KaAuxiliaryKey* key);

    void setNote(const QString& note);
    // Shown clamped to the box's range; nothing without a sensitivity row.
    void setMouseDpi(double dpi);
    QLineEdit* noteEdit() const { return m_noteEdit; }
    QDoubleSpinBox* sensitivityBox() const { return m_sensitivityBox; }

public slots:
    // Puts the key's own values back and hides.
    void onCancelBtnClicked();
    // Stores the shown values on the key and hides.
    void onConfirmBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KaAuxiliaryKey* m_key = nullptr;
    QLineEdit* m_noteEdit = nullptr;
    QDoubleSpinBox* m_sensitivityBox = nullptr;
};
