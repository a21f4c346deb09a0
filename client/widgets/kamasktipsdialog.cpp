/*
 * Builds a question panel on the mask and maps its two buttons to the dialog's result. The button
 * texts and default title are written in a callback handed to LanguageFollower, while the message
 * comes from the caller. Once a caller has set a title, m_titled keeps the callback from
 * overwriting it.
 */
#include "widgets/kamasktipsdialog.h"

#include "widgets/languagefollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 500;
constexpr int kPanelHeight = 153;
constexpr int kPanelTop = 100;

} // namespace

KaMaskTipsDialog::KaMaskTipsDialog(QWidget* parent) : KaMaskDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    // exec() suspends this attribute while it runs and deletes the dialog before returning, so the
    // dialog must be created with new and its pointer not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("maskTipsPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    // The object-name selector keeps the white background and rounding from cascading to the
    // labels and buttons inside.
    m_panel->setStyleSheet(QStringLiteral("#maskTipsPanel { background: white; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);

    m_titleLabel = new QLabel(m_panel);
    m_titleLabel->setStyleSheet(QStringLiteral("background: transparent; color: #303133; font-size: 18px;"));
    layout->addWidget(m_titleLabel);

    m_textLabel = new QLabel(m_panel);
    // Questions can quote names from the service: never read as rich text.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setWordWrap(true);
    m_textLabel->setStyleSheet(QStringLiteral("background: transparent; color: #606266; font-size: 14px;"));
    layout->addWidget(m_textLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_closeButton = new QPushButton(m_panel);
    m_closeButton->setFixedSize(60, 32);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; border: 1px solid #E5E7ED; color: #606266; font-size: 14px;"
        " border-radius: 4px; }"
        "QPushButton:hover { border-color: #FF9B7A; color: #FF9B7A; }"));
    m_confirmButton = new QPushButton(m_panel);
    m_confirmButton->setFixedSize(60, 32);
    m_confirmButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FF9B7A; border: 1px solid #FF9B7A; color: white; font-size: 14px;"
        " border-radius: 4px; }"
        "QPushButton:hover { border-color: #FFB8A0; }"));
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_confirmButton);
    layout->addLayout(buttons);

    LanguageFollower::follow(this, [this] {
        if (!m_titled) {
            m_titleLabel->setText(tr("Hints"));
        }
        m_closeButton->setText(tr("Close"));
        m_confirmButton->setText(tr("Confirm"));
    });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);

    // The size comes first because setPanel() centres by it: over a parent 800 wide, x is (800 -
    // 500) / 2 = 150. The base keeps a private m_panel of its own, so this one has to be passed to
    // it.
    m_panel->resize(kPanelWidth, kPanelHeight);
    setPanel(m_panel, kPanelTop);
}

void KaMaskTipsDialog::setTitle(const QString& title)
{
    if (m_titleLabel) {
        m_titleLabel->setText(title);
    }
    // Set even for an empty title, so the callback does not bring the default back.
    m_titled = true;
}

void KaMaskTipsDialog::setText(const QString& text)
{
    if (m_textLabel) {
        m_textLabel->setText(text);
    }
}
