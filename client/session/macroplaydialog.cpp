#include "session/macroplaydialog.h"

#include "session/macrolibrary.h"
#include "session/macroplayer.h"
#include "widgets/languagefollower.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kMaxTimes = 9999;
constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 1.5, 2.0, 4.0};
constexpr int kNormalSpeed = 2;

} // namespace

MacroPlayDialog::MacroPlayDialog(MacroLibrary* library, QWidget* parent)
    : QDialog(parent), m_library(library), m_macros(new QComboBox(this)), m_times(new QSpinBox(this)),
      m_loop(new QCheckBox(this)), m_speed(new QComboBox(this)), m_play(new QPushButton(this)),
      m_delete(new QPushButton(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_times->setRange(1, kMaxTimes);
    for (double speed : kSpeeds) {
        m_speed->addItem(QStringLiteral("%1x").arg(speed), speed);
    }
    m_speed->setCurrentIndex(kNormalSpeed);
    connect(m_loop, &QCheckBox::toggled, m_times, &QWidget::setDisabled);

    auto* form = new QFormLayout(this);
    auto* macroLabel = new QLabel(this);
    auto* timesLabel = new QLabel(this);
    auto* speedLabel = new QLabel(this);
    form->addRow(macroLabel, m_macros);
    form->addRow(timesLabel, m_times);
    form->addRow(QString(), m_loop);
    form->addRow(speedLabel, m_speed);
    LanguageFollower::follow(this, [=] {
        setWindowTitle(tr("Play a macro"));
        m_loop->setText(tr("Loop until stopped"));
        m_play->setText(tr("Play"));
        m_delete->setText(tr("Delete"));
        macroLabel->setText(tr("Macro"));
        timesLabel->setText(tr("Times"));
        speedLabel->setText(tr("Speed"));
    });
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
