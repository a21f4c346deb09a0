/*
 * Builds the overlay that asks for a group name, and checks the name before passing it on. Confirm
 * either leaves the overlay open with a reason in the tip line or emits saveGroup() and hides it;
 * cancel just hides it. Both ways of hiding pass through hideEvent(), which emits closed(), so
 * after an accepted name saveGroup() comes before closed(). m_tip holds the untranslated tip, so
 * that the function given to LanguageFollower can show the current one in a new language.
 */
#include "group/savegroupdialog.h"

#include "group/dialogstyle.h"
#include "widgets/languagefollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 500;
constexpr int kPanelHeight = 246;
constexpr int kPanelTop = 26;
constexpr int kRowWidth = 430;

} // namespace

SaveGroupDialog::SaveGroupDialog(QWidget* parent) : KaMaskDialog(parent)
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("savePanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#savePanel { background: white; border-radius: 8px; }"));
    m_panel->resize(kPanelWidth, kPanelHeight);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setSpacing(0);
    layout->setContentsMargins(16, 30, 16, 16);

    m_titleLabel = new QLabel(m_panel);
    m_titleLabel->setFixedSize(kRowWidth, 22);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("font-size: 20px; line-height: 24px;"));
    layout->addWidget(m_titleLabel);

    m_captionLabel = new QLabel(m_panel);
    m_captionLabel->setFixedSize(kRowWidth, 25);
    m_captionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_captionLabel->setStyleSheet(QStringLiteral("font-size: 17px; line-height: 1.5; margin-left: 20px;"));
    layout->addWidget(m_captionLabel);

    m_nameField = new QLineEdit(m_panel);
    m_nameField->setFixedSize(kRowWidth, 34);
    m_nameField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid rgba(220, 223, 230, 1); margin-left: 20px; }"
        "QLineEdit:focus { border: 1px solid rgba(225, 155, 122, 1); }"));
    layout->addWidget(m_nameField);

    m_tipLabel = new QLabel(m_panel);
    m_tipLabel->setFixedSize(kRowWidth, 28);
    m_tipLabel->setWordWrap(true);
    m_tipLabel->setStyleSheet(
        QStringLiteral("color: rgba(255, 153, 153, 1); font-size: 12px; margin-left: 20px;"));
    layout->addWidget(m_tipLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancelButton = dialogstyle::makeButton(QString(), false, 50);
    m_confirmButton = dialogstyle::makeButton(QString(), true, 50);
    // A push button in a QDialog is an auto-default button unless told otherwise, and Return in
    // the name field would then press one of these two.
    m_cancelButton->setAutoDefault(false);
    m_confirmButton->setAutoDefault(false);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);
    layout->addLayout(buttons);
    // Set before the function below is handed over, since that function reads m_tip to fill the
    // tip label.
    m_tip = QT_TR_NOOP("This is a temporary group. Do you want to save this group?");
    LanguageFollower::follow(this, [this] {
        m_titleLabel->setText(tr("Change the name"));
        m_captionLabel->setText(tr("Group name"));
        // Changes the placeholder and not the text, so a name being typed survives a change of
        // language.
        m_nameField->setPlaceholderText(tr("Please enter group name"));
        m_tipLabel->setText(m_tip ? tr(m_tip) : QString());
        m_cancelButton->setText(tr("Cancel"));
        m_confirmButton->setText(tr("Confirm"));
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &SaveGroupDialog::onCancelBtnClicked);
    connect(m_confirmButton, &QPushButton::clicked, this, &SaveGroupDialog::onConfirmBtnClicked);
    setPanel(m_panel, kPanelTop);
}

// Hides instead of closing with a result, because the window keeps this object and shows it again.
void SaveGroupDialog::onCancelBtnClicked()
{
    hide();
}

void SaveGroupDialog::onConfirmBtnClicked()
{
    const QString name = m_nameField->text();
    // length() counts UTF-16 units, so an emoji outside the basic plane counts as two: 25 of them
    // pass with 50, 26 are refused with 52. Spaces at the ends count too, and they stay in the
    // name that is emitted.
    if (name.isEmpty() || name.length() > kMaxNameLength) {
        m_tip =
            QT_TR_NOOP("The name length should be greater than one character and less than 50 characters");
        m_tipLabel->setText(tr(m_tip));
        return;
    }
    // The service refuses a name with nothing but white space, so it is refused here, before the
    // request, with its reason.
    if (name.trimmed().isEmpty()) {
        m_tip = QT_TR_NOOP("The group name cannot be only spaces");
        m_tipLabel->setText(tr(m_tip));
        return;
    }
    // Cleared together with the label; otherwise a change of language would bring the old reason
    // back.
    m_tip = nullptr;
    m_tipLabel->clear();
    emit saveGroup(name);
    hide();
}

void SaveGroupDialog::hideEvent(QHideEvent* event)
{
    KaMaskDialog::hideEvent(event);
    emit closed();
}
