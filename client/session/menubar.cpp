#include "session/menubar.h"

#include "widgets/kabubble.h"
#include "widgets/menubutton.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>

MenuBar::MenuBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(50);
    setStyleSheet("QPushButton{background-color: transparent;border-width: 0px;border-radius: 0px;}"
                  "QPushButton:pressed{background-color: transparent;border-width: 0px;border-radius: 0px;}"
                  "QPushButton:hover{background-color: transparent;border-width: 0px;border-radius: 0px;}");

    auto* overflow = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    overflow->setObjectName(QStringLiteral("menuBarOverflow"));
    overflow->setStyleSheet(QStringLiteral("#menuBarOverflow{background-color: rgb(28, 28, 46);}"));
    // The press on "more" that closes the panel must not open it again.
    overflow->setAttribute(Qt::WA_NoMouseReplay);
    overflow->installEventFilter(this);
    m_overflow = overflow;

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
    // The running time stays in the bar, under the record button or, while that is in the panel,
    // under "more".
    m_recordTime = new QLabel(this);
    m_recordTime->setAlignment(Qt::AlignCenter);
    m_recordTime->setStyleSheet(QStringLiteral("color: #ff4d4f; font-size: 11px; background: transparent;"));
    m_recordTime->hide();
    // Its tip follows the sound's state (DeviceSound).
    m_sound = addButton(":/icon/svg/sound.svg", nullptr);
    m_sound->setTipText(tr("Mute sound"));
    connect(m_sound, &QPushButton::clicked, this, &MenuBar::soundBtnClicked);
    m_macroRecord = addButton(":/icon/svg/macroRecord.svg", QT_TR_NOOP("Record a macro (Ctrl+Alt+M)"));
    m_macroPlay = addButton(":/icon/svg/macroPlay.svg", QT_TR_NOOP("Play a macro (Ctrl+Alt+P)"));

    m_more = new MenuButton(this);
    m_more->setObjectName(QStringLiteral("menuBarMore"));
    m_more->setIcon(QIcon(QStringLiteral(":/icon/svg/group-menu.svg")));
    m_tips.append({m_more, QT_TR_NOOP("More functions")});
    connect(m_more, &QPushButton::clicked, this, &MenuBar::showOverflow);
    m_help = new MenuButton(this);
    m_help->setText(QStringLiteral("?"));
    m_help->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    m_tips.append({m_help, QT_TR_NOOP("Keyboard shortcuts (F1)")});
    connect(m_help, &QPushButton::clicked, this, &MenuBar::helpBtnClicked);
    retranslate();
    placeButtons();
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
    placeButtons();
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
    m_buttons.append(button);
    // Connected first, so the panel is gone before a click opens a dialog of its own.
    connect(button, &QPushButton::clicked, this, [this, button] {
        if (button->parentWidget() == m_overflow) {
            m_overflow->hide();
        }
    });
    return button;
}

void MenuBar::placeButtons()
{
    const int step = m_help->height();
    const int timeHeight = m_recordTime->isVisibleTo(this) ? m_recordTime->sizeHint().height() : 0;
    int shown = m_buttons.size();
    if (step * (shown + 1) + timeHeight > height()) {
        // "more" and "?" take a place each below the buttons that stay.
        shown = qBound(0, (height() - timeHeight - 2 * step) / step, shown);
    }
    const int rows = qMax(1, height() / step);
    int y = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        MenuButton* button = m_buttons.at(i);
        QWidget* owner = i < shown ? static_cast<QWidget*>(this) : m_overflow;
        if (button->parentWidget() != owner) {
            button->setParent(owner);
            button->show();
        }
        if (i < shown) {
            button->move(0, y);
            y += step;
        } else {
            const int place = i - shown;
            button->move(place / rows * step, place % rows * step);
        }
        if (button == m_record && i < shown) {
            m_recordTime->setGeometry(0, y, width(), timeHeight);
            y += timeHeight;
        }
    }
    m_more->setVisible(shown < m_buttons.size());
    m_more->move(0, y);
    if (shown < m_buttons.size() && m_record->parentWidget() == m_overflow) {
        m_recordTime->setGeometry(0, y + step, width(), timeHeight);
    }
    m_help->move(0, height() - step);
    const int inPanel = m_buttons.size() - shown;
    m_overflow->setFixedSize((inPanel + rows - 1) / rows * step, qMin(inPanel, rows) * step);
    if (inPanel == 0) {
        m_overflow->hide();
    }
}

void MenuBar::showOverflow()
{
    // Left of the bar, level with "more" and no lower than the bar.
    const QPoint barTop = mapToGlobal(QPoint(0, 0));
    const int top = qBound(barTop.y(), m_more->mapToGlobal(QPoint(0, 0)).y(),
                           qMax(barTop.y(), barTop.y() + height() - m_overflow->height()));
    m_overflow->move(barTop.x() - m_overflow->width(), top);
    m_overflow->show();
    m_overflow->raise();
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // A tip shown from the panel would stay once the panel closed under the pointer.
    if (watched == m_overflow && event->type() == QEvent::Hide) {
        for (MenuButton* button : qAsConst(m_buttons)) {
            button->bubble()->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void MenuBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(28, 28, 46, 255));
    painter.setPen(Qt::transparent);
    // The rectangle starts 8 pixels outside the top left, so three of its rounded corners fall
    // beyond the widget. At a width of 50 it covers x from -8 to 49, and only the bottom right
    // corner shows its curve.
    painter.drawRoundedRect(QRect(-8, -8, width() + 8, height() + 8), 8, 8);
}
