#pragma once

#include "widgets/kamaskdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The overlay of a group window that asks for the name to save the members under (a KaMaskDialog,
// shown with show(), not exec()). Created once by the window and reused; it keeps its text between
// uses. A name of 1 to 50 characters, as typed, is accepted. Return and Enter press nothing.
// GUI thread.
class SaveGroupDialog : public KaMaskDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxNameLength = 50;

    explicit SaveGroupDialog(QWidget* parent);

    QLineEdit* nameField() const { return m_nameField; }
    QLabel* tipLabel() const { return m_tipLabel; }

signals:
    void saveGroup(QString groupName);
    // The overlay was hidden (cancelled, confirmed or closed with Escape).
    void closed();

public slots:
    void onCancelBtnClicked();
    void onConfirmBtnClicked();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_panel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_captionLabel = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_tipLabel = nullptr;
    // The untranslated text the tip shows; null while it is empty.
    const char* m_tip = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_confirmButton = nullptr;
};
