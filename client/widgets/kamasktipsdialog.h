#pragma once

#include "widgets/kamaskdialog.h"

class QLabel;
class QPushButton;

// A modal question drawn over a darkened copy of its parent window's area (a KaMaskDialog): a white
// panel with a title, a word-wrapped message and Close/Confirm buttons. Ask with exec():
// QDialog::Accepted means Confirm, QDialog::Rejected means Close (so does Escape). The dialog
// deletes itself once exec() has returned. GUI thread only.
class KaMaskTipsDialog : public KaMaskDialog
{
    Q_OBJECT

public:
    // `parent` is the window to cover; the dialog takes its size at (0, 0).
    explicit KaMaskTipsDialog(QWidget* parent);

    // A title set here replaces "Hints" for good; callers that want it to follow the language set it
    // from a LanguageFollower.
    void setTitle(const QString& title);
    void setText(const QString& text);

signals:
    // Part of the signal table; the dialog answers through QDialog's result and never emits them.
    void sigCancelBtnClicked();
    void sigConfirmBtnClicked();

private:
    QWidget* m_panel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_confirmButton = nullptr;
    bool m_titled = false;
};
