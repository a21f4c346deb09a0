/*
 * Draws a custom window title bar and turns clicks, F11 and mouse drags into signals and window
 * moves. Maximising itself is left to whoever handles the signals; the bar only tracks the state,
 * through which of the maximise and restore buttons is hidden. An owner stores the normal geometry
 * with saveRestoreInfo(), and dragging a maximised window rewrites the stored position before
 * asking for a restore.
 */
#include "widgets/katitlebarbase.h"

#include "widgets/elidedlabel.h"
#include "widgets/eventapi.h"
#include "widgets/languagefollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>

namespace {

constexpr int kHeight = 40;
constexpr int kButtonSize = 40;
constexpr qreal kCornerRadius = 8;

// Fills in the colour (%1) and the extra corner rule (%2) with a single arg() call. For opaque
// grey the hover colour reads rgba(128, 128, 128, 255). Only the close button gets a rounded
// corner, as it sits at the bar's top right.
QString buttonStyle(const QColor& hover, bool isClose)
{
    const QString radius = isClose ? QStringLiteral("border-top-right-radius: 8px;") : QString();
    return QStringLiteral("QPushButton { background: transparent; border: none; %2 }"
                          "QPushButton:hover { background: rgba(%1); %2 }"
                          "QPushButton:pressed { background: transparent; }")
        .arg(QStringLiteral("%1, %2, %3, %4")
                 .arg(hover.red())
                 .arg(hover.green())
                 .arg(hover.blue())
                 .arg(hover.alpha()),
             radius);
}

} // namespace

KaTitleBarBase::KaTitleBarBase(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 0, 0);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(0, 0);
    m_iconLabel->setMouseTracking(true);

    // Titles carry names from the service (a device's name): plain text, cut short in a narrow
    // window rather than pushed under the tools and buttons.
    m_titleLabel = new ElidedLabel(this);
    m_titleLabel->setMouseTracking(true);

    m_customLayout = new QHBoxLayout;
    m_customLayout->setSpacing(0);
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    m_customLayout->setAlignment(Qt::AlignCenter);
    m_customLayout->addStretch();

    const QColor grey(128, 128, 128, 255);
    m_btnMin = createButton(QStringLiteral("btnMin"), QStringLiteral(":/icon/svg/min.svg"), grey, false);
    m_btnMax = createButton(QStringLiteral("btnMax"), QStringLiteral(":/icon/svg/max.svg"), grey, false);
    m_btnRestore =
        createButton(QStringLiteral("btnRestore"), QStringLiteral(":/icon/svg/restore.svg"), grey, false);
    m_btnClose = createButton(QStringLiteral("btnClose"), QStringLiteral(":/icon/svg/close.svg"),
                              QColor(242, 151, 151, 255), true);

    layout->addWidget(m_iconLabel);
    layout->addWidget(m_titleLabel);
    layout->addLayout(m_customLayout);
    layout->addWidget(m_btnMin);
    layout->addWidget(m_btnMax);
    layout->addWidget(m_btnRestore);
    layout->addWidget(m_btnClose);

    // The tips name the buttons for assistive technology too (AccessibleNames).
    LanguageFollower::follow(this, [this] {
        m_btnMin->setToolTip(tr("Minimise"));
        m_btnMax->setToolTip(tr("Maximise"));
        m_btnRestore->setToolTip(tr("Restore"));
        m_btnClose->setToolTip(tr("Close"));
    });
    // Minimise and close change nothing in the bar, so they are forwarded signal to signal; the
    // other two first pass through slots that swap the buttons.
    connect(m_btnMin, &QPushButton::clicked, this, &KaTitleBarBase::btnMinClicked);
    connect(m_btnMax, &QPushButton::clicked, this, &KaTitleBarBase::onBtnMaxClicked);
    connect(m_btnRestore, &QPushButton::clicked, this, &KaTitleBarBase::onBtnRestoreClicked);
    connect(m_btnClose, &QPushButton::clicked, this, &KaTitleBarBase::btnCloseClicked);

    // Starts unmaximised: a hidden restore button is what the drag code reads as the normal state.
    m_btnRestore->hide();

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Makes moves without a pressed button arrive as well, so mouseMoveEvent() has to check
    // m_dragging.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);

    // The default shortcut context makes F11 work throughout the window that holds the bar, which
    // matters because the bar's focus policy is NoFocus.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(shortcut, &QShortcut::activated, this, &KaTitleBarBase::onMaximizeShortcutActivated);
}

KaTitleBarBase::~KaTitleBarBase() = default;

QPushButton* KaTitleBarBase::createButton(const QString& name, const QString& icon, const QColor& hover,
                                          bool isClose)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMouseTracking(true);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setStyleSheet(buttonStyle(hover, isClose));
    return button;
}

// Width left for custom widgets after the margins, the icon and the buttons in use. The title is
// not subtracted, as it can be cut short. With a width of 600, an icon width of 0 and three
// buttons: 600 - 10 - 3 * 40 = 470.
int KaTitleBarBase::customAreaRoom() const
{
    const QMargins margins = layout()->contentsMargins();
    int room = width() - margins.left() - margins.right() - m_iconLabel->width();
    for (const QPushButton* button : {m_btnMin, m_btnMax, m_btnRestore, m_btnClose}) {
        // isHidden() reports an explicit hide, so buttons in use count even before the window is
        // shown.
        if (!button->isHidden()) {
            room -= button->width();
        }
    }
    return qMax(0, room);
}

// An unknown type is stored but leaves the buttons as they are. MinMaxClose also resets the bar to
// its unmaximised look, and it is the one type in which F11 swaps the buttons.
void KaTitleBarBase::setButtonType(int type)
{
    m_buttonType = type;
    switch (type) {
    case NoButtons:
        m_btnMin->hide();
        m_btnMax->hide();
        m_btnRestore->hide();
        m_btnClose->hide();
        break;
    case CloseOnly:
        m_btnMin->hide();
        m_btnMax->hide();
        m_btnRestore->hide();
        m_btnClose->show();
        break;
    case MinClose:
        m_btnMin->show();
        m_btnMax->hide();
        m_btnRestore->hide();
        m_btnClose->show();
        break;
    case MinMaxClose:
        m_btnMin->show();
        m_btnMax->show();
        m_btnRestore->hide();
        m_btnClose->show();
        break;
    default:
        break;
    }
}

void KaTitleBarBase::setTitle(const QString& text, int pixelSize, bool bold, const QColor& color)
{
    m_title = text;
    m_titleLabel->setText(text);
    QFont font = m_titleLabel->font();
    if (pixelSize > 0) {
        font.setPixelSize(pixelSize);
    }
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    m_titleLabel->setFont(font);
    QPalette palette = m_titleLabel->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, color);
    m_titleLabel->setPalette(palette);
}

void KaTitleBarBase::setTitleIcon(const QString& path, const QSize& size)
{
    m_iconLabel->setPixmap(QPixmap(path).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void KaTitleBarBase::setTitleBarColor(const QColor& color)
{
    m_titleBarColor = color;
    update();
}

void KaTitleBarBase::setDraggable(bool draggable)
{
    m_draggable = draggable;
}

void KaTitleBarBase::addCustomWidget(QWidget* w)
{
    if (!w) {
        return;
    }
    m_customLayout->addWidget(w);
    w->setMouseTracking(true);
}

void KaTitleBarBase::saveRestoreInfo(const QPoint& pos, const QSize& contentSize)
{
    m_restorePos = pos;
    m_restoreContentSize = contentSize;
}

QRect KaTitleBarBase::restoreInfo() const
{
    return QRect(m_restorePos, m_restoreContentSize);
}

void KaTitleBarBase::onBtnMaxClicked()
{
    // The buttons are swapped before the signal, so a directly connected slot already sees the new
    // state.
    m_btnRestore->show();
    m_btnMax->hide();
    emit btnMaxClicked();
}

void KaTitleBarBase::onBtnRestoreClicked()
{
    m_btnMax->show();
    m_btnRestore->hide();
    emit btnRestoreClicked();
}

void KaTitleBarBase::onMaximizeShortcutActivated()
{
    emit sigMaximizeShortcutActivated();
    if (m_buttonType != MinMaxClose) {
        return;
    }
    // One branch per key press: with two separate checks, the restore button just shown would undo
    // the maximise at once.
    if (!m_btnMax->isHidden()) {
        onBtnMaxClicked();
    } else if (!m_btnRestore->isHidden()) {
        onBtnRestoreClicked();
    }
}

void KaTitleBarBase::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_titleBarColor);
    painter.setPen(QPen(QBrush(Qt::gray), 0.1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QPainterPath rounded;
    rounded.addRoundedRect(0, 0, width(), height(), kCornerRadius, kCornerRadius);
    QPainterPath lower;
    // Squares the bottom corners by covering all but the top 8 pixels. It runs from y 8 to 48 in a
    // bar 40 high, so its bottom outline falls outside the widget.
    lower.addRect(0, kCornerRadius, width(), height());
    painter.drawPath(rounded.united(lower));
}

void KaTitleBarBase::mousePressEvent(QMouseEvent* event)
{
    if (m_draggable) {
        m_dragging = true;
        // Screen coordinates, because the bar moves along with the window during the drag.
        m_lastMousePos = EventApi::globalPos(event);
    }
    QWidget::mousePressEvent(event);
}

void KaTitleBarBase::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        if (!m_btnRestore->isHidden()) {
            // Restore under the mouse: flush right when grabbed in the right half, else at the origin.
            const bool rightHalf = event->pos().x() > width() / 2;
            // For a bar 1920 wide and a content width of 800, a grab at x 1500 gives x 1120. It is
            // set before the signal, so a slot reading restoreInfo() gets the new position.
            m_restorePos = rightHalf ? QPoint(width() - m_restoreContentSize.width(), 0) : QPoint(0, 0);
            m_btnMax->show();
            // Hiding the restore button keeps later moves of this drag out of the branch.
            m_btnRestore->hide();
            emit btnRestoreClicked();
        }
        if (QWidget* window = parentWidget()) {
            // Moves by the step since the last event: a mouse going from (500, 300) to (510, 305)
            // shifts the window by (10, 5).
            window->move(window->pos() + (EventApi::globalPos(event) - m_lastMousePos));
        }
        m_lastMousePos = EventApi::globalPos(event);
    }
    QWidget::mouseMoveEvent(event);
}

void KaTitleBarBase::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
    m_dragging = false;
}
