#include "session/macroplaydialog.h"

#include "session/macrolibrary.h"
#include "session/macroplayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kMaxTimes = 9999;
constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 1.5, 2.0, 4.0};
constexpr int kNormalSpeed = 2;

} // namespace

MacroPlayDialog::MacroPlayDialog(MacroLibrary* library, QWidget* parent)
    : QDialog(parent), m_library(library), m_macros(new QComboBox(this)), m_times(new QSpinBox(this)),
      m_loop(new QCheckBox(tr("Loop until stopped"), this)), m_speed(new QComboBox(this)),
      m_play(new QPushButton(tr("Play"), this)), m_delete(new QPushButton(tr("Delete"), this))
{
    setWindowTitle(tr("Play a macro"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_times->setRange(1, kMaxTimes);
    for (double speed : kSpeeds) {
        m_speed->addItem(QStringLiteral("%1x").arg(speed), speed);
    }
    m_speed->setCurrentIndex(kNormalSpeed);
    connect(m_loop, &QCheckBox::toggled, m_times, &QWidget::setDisabled);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Macro"), m_macros);
    form->addRow(tr("Times"), m_times);
    form->addRow(QString(), m_loop);
    form->addRow(tr("Speed"), m_speed);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_play);
    form->addRow(buttons);

    connect(m_play, &QPushButton::clicked, this, [this] {
        if (m_macros->currentIndex() < 0) {
            return;
        }
        emit playRequested(m_macros->currentText(),
                           m_loop->isChecked() ? MacroPlayer::kLoop : m_times->value(),
                           m_speed->currentData().toDouble());
        close();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_macros->currentIndex() >= 0) {
            m_library->remove(m_macros->currentText());
        }
    });
    connect(m_library, &MacroLibrary::changed, this, &MacroPlayDialog::fill);
    fill();
}

void MacroPlayDialog::fill()
{
    const QString current = m_macros->currentText();
    m_macros->clear();
    m_macros->addItems(m_library->macros().keys());
    m_macros->setCurrentIndex(qMax(0, m_macros->findText(current)));
    m_play->setEnabled(m_macros->count() > 0);
    m_delete->setEnabled(m_macros->count() > 0);
}
