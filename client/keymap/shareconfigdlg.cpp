/*
 * Builds a window-modal box in which the user types a sharing code. Confirm only emits
 * sigConfirmBtnClicked and leaves the dialog open, so a listener can still read sharingCode();
 * Close rejects the dialog. Closing also deletes it, so the code has to be read before that.
 */
#include "keymap/shareconfigdlg.h"

#include "widgets/languagefollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 180;
constexpr int kBoxTop = 100;

} // namespace

ShareConfigDlg::ShareConfigDlg(QWidget* parent) : KaMaskDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    // The dialog frees itself when closed, so it has to be created with new, and a plain pointer
    // kept past the close dangles.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);

    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("shareBox"));
    m_container->resize(kBoxWidth, kBoxHeight);
    // The selector ties the style to this one widget; a bare background rule would pass on to the
    // labels and buttons inside.
    m_container->setStyleSheet(QStringLiteral("#shareBox { background-color: white; border-radius: 4px; }"));
    auto* layout = new QVBoxLayout(m_container);
    layout->setSpacing(16);
    // The top margin of 40 keeps the rows clear of the 30-pixel title strip, which the layout does
    // not manage. The sides leave 300 - 2 * 48 = 204 pixels, just enough for the 203-pixel code
    // field.
    layout->setContentsMargins(48, 40, 48, 32);
    layout->setAlignment(Qt::AlignHCenter);

    // The strip over the box's top, outside its layout.
    m_titleLabel = new QLabel(m_container);
    m_titleLabel->setGeometry(0, 0, kBoxWidth, 30);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("background-color: #8E8E97; color: white; font-size: 14px;"));

    m_textLabel = new QLabel(m_container);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setWordWrap(true);
    m_textLabel->setStyleSheet(QStringLiteral("color: #606266; font-size: 14px;"));
    layout->addWidget(m_textLabel);

    m_codeEdit = new QLineEdit(m_container);
    m_codeEdit->setFixedSize(203, 32);
    m_codeEdit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #DCDFE6; }"
                                             "QLineEdit:focus { border: 1px solid #FF9B7A; }"));
    layout->addWidget(m_codeEdit);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_closeButton = new QPushButton(m_container);
    m_closeButton->setFixedSize(76, 32);
    m_closeButton->setStyleSheet(
        QStringLiteral("background-color: #DBDBDB; color: black; font-size: 14px; border-radius: 4px;"));
    m_confirmButton = new QPushButton(m_container);
    m_confirmButton->setFixedSize(76, 32);
    m_confirmButton->setStyleSheet(
        QStringLiteral("background-color: #07CCFB; color: white; font-size: 14px; border-radius: 4px;"));
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_confirmButton);
    layout->addLayout(buttons);
    // The widgets above are made without text. All tr() calls sit in this callback, so each run
    // sets the texts in the language installed at that time; the labels and buttons must exist
    // before it runs.
    LanguageFollower::follow(this, [this] {
        m_titleLabel->setText(tr("Hints"));
        m_textLabel->setText(tr("Enter your scheme sharing code"));
        m_closeButton->setText(tr("Close"));
        m_confirmButton->setText(tr("Confirm"));
    });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected signal to signal: nothing here checks the code or closes the dialog.
    connect(m_confirmButton, &QPushButton::clicked, this, &ShareConfigDlg::sigConfirmBtnClicked);
    setPanel(m_container, kBoxTop);
    move(10, 10);
}

QString ShareConfigDlg::sharingCode() const
{
    // Returned as typed, so it may be empty or have spaces around it.
    return m_codeEdit->text();
}
