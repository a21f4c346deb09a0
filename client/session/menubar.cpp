#include "session/menubar.h"

#include "widgets/menubutton.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

MenuBar::MenuBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(50);
    setStyleSheet("QPushButton{background-color: transparent;border-width: 0px;border-radius: 0px;}"
                  "QPushButton:pressed{background-color: transparent;border-width: 0px;border-radius: 0px;}"
                  "QPushButton:hover{background-color: transparent;border-width: 0px;border-radius: 0px;}");

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(addButton(":/icon/svg/emitHome.svg", QT_TR_NOOP("Home page")), &QPushButton::clicked, this,
            [this] { emit functionBtnClicked(kKeyHome); });
    connect(addButton(":/icon/svg/volumeUp.svg", QT_TR_NOOP("Volume up")), &QPushButton::clicked, this,
            [this] { emit functionBtnClicked(kKeyVolumeUp); });
    connect(addButton(":/icon/svg/volumeDown.svg", QT_TR_NOOP("Volume down")), &QPushButton::clicked, this,
            [this] { emit functionBtnClicked(kKeyVolumeDown); });
    connect(addButton(":/icon/svg/snapshot.svg", QT_TR_NOOP("Screen capture")), &QPushButton::clicked, this,
            &MenuBar::screenCaptureBtnClicked);
    connect(addButton(":icon/svg/switchScreen.svg", QT_TR_NOOP("Screen Rotate")), &QPushButton::clicked, this,
            &MenuBar::screenRotateBtnClicked);
    connect(addButton(":icon/svg/key.svg", QT_TR_NOOP("Key editing")), &QPushButton::clicked, this,
            &MenuBar::keyboardMapBtnClicked);
    connect(addButton(":icon/svg/useLastConfig.svg", QT_TR_NOOP("Apply Key Binding with One Click")),
            &QPushButton::clicked, this, &MenuBar::applyKeyBindingBtnClicked);
    m_mapping = addButton(":icon/svg/key.svg", nullptr);
    m_mapping->setCheckable(true);
    m_mapping->setStyleSheet(QStringLiteral(
        "QPushButton:checked{background-color: rgba(77, 124, 254, 0.45); border-radius: 8px;}"));
    // The state changes only through setMappingEnabled, so it always shows the mapping's own.
    connect(m_mapping, &QPushButton::clicked, this, [this] {
        m_mapping->setChecked(!m_mapping->isChecked());
        emit mappingToggleClicked();
    });
    setMappingEnabled(true);
    m_record = addButton(":/icon/svg/record.svg", nullptr);
    connect(m_record, &QPushButton::clicked, this, &MenuBar::recordBtnClicked);
    m_recordTime = new QLabel(this);
    m_recordTime->setAlignment(Qt::AlignCenter);
    m_recordTime->setStyleSheet(QStringLiteral("color: #ff4d4f; font-size: 11px; background: transparent;"));
    m_recordTime->hide();
    layout->addWidget(m_recordTime);
    // Its tip follows the sound's state (DeviceSound).
    m_sound = addButton(":/icon/svg/sound.svg", nullptr);
    m_sound->setTipText(tr("Mute sound"));
    connect(m_sound, &QPushButton::clicked, this, &MenuBar::soundBtnClicked);
    m_macroRecord = addButton(":/icon/svg/macroRecord.svg", QT_TR_NOOP("Record a macro (Ctrl+Alt+M)"));
    m_macroPlay = addButton(":/icon/svg/macroPlay.svg", QT_TR_NOOP("Play a macro (Ctrl+Alt+P)"));
    layout->addStretch();
    auto* help = new MenuButton(this);
    help->setText(QStringLiteral("?"));
    help->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    m_tips.append({help, QT_TR_NOOP("Keyboard shortcuts (F1)")});
    layout->addWidget(help);
    connect(help, &QPushButton::clicked, this, &MenuBar::helpBtnClicked);
    retranslate();
}

void MenuBar::retranslate()
{
    for (const auto& tip : m_tips) {
        tip.first->setTipText(tr(tip.second));
    }
    showRecordTip();
    setMappingEnabled(m_mapping->isChecked());
}

void MenuBar::showRecordTip()
{
    m_record->setTipText(m_recording ? tr("Stop recording (Ctrl+Alt+R)") : tr("Record screen (Ctrl+Alt+R)"));
}

void MenuBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void MenuBar::setRecording(bool on, const QString& elapsed)
{
    m_record->setIcon(QIcon(on ? ":/icon/svg/recordStop.svg" : ":/icon/svg/record.svg"));
    m_recording = on;
    showRecordTip();
    m_recordTime->setText(elapsed);
    m_recordTime->setVisible(on);
}

void MenuBar::setMappingEnabled(bool on)
{
    m_mapping->setChecked(on);
    m_mapping->setTipText(on ? tr("Key mapping is on: switch it off (Ctrl+Alt+K)")
                             : tr("Key mapping is off: switch it on (Ctrl+Alt+K)"));
}

MenuButton* MenuBar::addButton(const QString& icon, const char* tip)
{
    auto* button = new MenuButton(this);
    button->setIcon(QIcon(icon));
    if (tip) {
        m_tips.append({button, tip});
    }
    layout()->addWidget(button);
    return button;
}

void MenuBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(28, 28, 46, 255));
    painter.setPen(Qt::transparent);
    painter.drawRoundedRect(QRect(-8, -8, width() + 8, height() + 8), 8, 8);
}
