/*
 * Builds a question panel over the parent's area and maps its two buttons to the dialog's result:
 * Cancel rejects and Confirm accepts. The size is taken from the parent once, in the constructor,
 * and paintEvent draws the mask behind the panel.
 */
#include "group/removedevicedialog.h"

#include "group/dialogstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 500;
constexpr int kPanelHeight = 153;
constexpr int kPanelTop = 100;

} // namespace

RemoveDeviceDialog::RemoveDeviceDialog(QWidget* parent) : QDialog(parent)
{
    // With this attribute exec() deletes the dialog before it returns, so it must be created with
    // new, and the caller may use only the returned result afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // These flags replace the dialog window type, so with a parent this is a child widget and the
    // geometry below is in the parent's coordinates.
    setWindowFlags(Qt::FramelessWindowHint);
    setModal(true);
    // Without a parent the dialog is just large enough for the panel and the gap above it, 500 x
    // 253.
    const QSize covered = parent ? parent->size() : QSize(kPanelWidth, kPanelTop + kPanelHeight);
    setGeometry(0, 0, covered.width(), covered.height());

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("removePanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the white background and round corners off the label and
    // buttons inside.
    panel->setStyleSheet(QStringLiteral("#removePanel { background: white; border-radius: 8px; }"));
    panel->setGeometry((covered.width() - kPanelWidth) / 2, kPanelTop, kPanelWidth, kPanelHeight);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* label = new QLabel(tr("Are you sure to remove the device from the group?"), panel);
    label->setFixedSize(428, 24);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent; color: #606266; font-size: 18px;"));
    layout->addWidget(label, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton* cancel = dialogstyle::makeButton(tr("Cancel"), false, 51);
    QPushButton* confirm = dialogstyle::makeButton(tr("Confirm"), true, 51);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

void RemoveDeviceDialog::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    dialogstyle::paintMask(painter, rect());
}
