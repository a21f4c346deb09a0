/*
 * Builds the panel that asks for confirmation and maps its buttons to the dialog's result: cancel
 * rejects, confirm accepts. The texts are set in one function given to LanguageFollower, which
 * also measures the question and fits the label and the panel to it. Nothing is removed here; the
 * caller acts on the result of exec().
 */
#include "group/removedevicedialog.h"

#include "group/dialogstyle.h"
#include "widgets/languagefollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPanelWidth = 500;
constexpr int kPanelHeight = 153;
constexpr int kPanelTop = 100;
constexpr int kLabelWidth = 428;
constexpr int kLabelLineHeight = 24;

} // namespace

RemoveDeviceDialog::RemoveDeviceDialog(QWidget* parent) : KaMaskDialog(parent)
{
    // The dialog has to be created with new, as it deletes itself, and its pointer must not be
    // used after exec() has returned.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("removePanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#removePanel { background: white; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* label = new QLabel(panel);
    label->setObjectName(QStringLiteral("questionLabel"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent; color: #606266; font-size: 18px;"));
    // Applies the 18px font of the style sheet now, so that fontMetrics() below does not measure
    // the default font before the dialog is first shown.
    label->ensurePolished();
    layout->addWidget(label, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton* cancel = dialogstyle::makeButton(QString(), false, 51);
    QPushButton* confirm = dialogstyle::makeButton(QString(), true, 51);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // The question wraps within the panel's width and the panel grows by the lines it takes, so
    // the whole text shows in every language, also after a change of language.
    LanguageFollower::follow(this, [=] {
        label->setText(tr("Are you sure to remove the device from the group?"));
        // The box is far taller than the question needs, so the width alone decides how it wraps.
        const int textHeight = label->fontMetrics()
                                   .boundingRect(QRect(0, 0, kLabelWidth, 1 << 16),
                                                 Qt::AlignCenter | Qt::TextWordWrap, label->text())
                                   .height();
        const int labelHeight = std::max(kLabelLineHeight, textHeight);
        label->setFixedSize(kLabelWidth, labelHeight);
        // kPanelHeight already includes one line of 24, so just the extra height is added: a
        // question 48 high gives 153 + 48 - 24 = 177.
        panel->resize(kPanelWidth, kPanelHeight + labelHeight - kLabelLineHeight);
        cancel->setText(tr("Cancel"));
        confirm->setText(tr("Confirm"));
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    setPanel(panel, kPanelTop);
}
