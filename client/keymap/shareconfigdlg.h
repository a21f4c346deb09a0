#pragma once

#include "widgets/kamaskdialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The overlay in which the user types a scheme's sharing code. It sends nothing itself: Confirm
// emits sigConfirmBtnClicked and the device window posts the code. A window-modal KaMaskDialog over
// the device window that deletes itself when closed. GUI thread only.
class ShareConfigDlg : public KaMaskDialog
{
    Q_OBJECT

public:
    explicit ShareConfigDlg(QWidget* parent);

    // The code as typed.
    QString sharingCode() const;
    QLineEdit* codeEdit() const { return m_codeEdit; }
    QPushButton* confirmButton() const { return m_confirmButton; }

signals:
    void sigConfirmBtnClicked();

private:
    QWidget* m_container = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_confirmButton = nullptr;
};
