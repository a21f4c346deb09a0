#include "keymap/kaauxiliarywalking.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/keyboardmapmgr.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>

namespace {

constexpr int kPadSize = 80;
constexpr int kLabelSize = 16;

} // namespace

KaAuxiliaryWalking::KaAuxiliaryWalking(QWidget* parent, KeyboardMapMgr* manager)
    : KaAuxiliaryKey(parent, manager, Walking)
{
    m_background = new QSvgRenderer(QStringLiteral(":/icon/svg/auxiliary_walking.svg"), this);
    m_keyLabel->hide();
    setFixedSize(kPadSize, kPadSize);
    const int middle = (kPadSize - kLabelSize) / 2;
    const int far = kPadSize - kLabelSize;
    const QPoint places[4] = {QPoint(middle, 0), QPoint(middle, far), QPoint(0, middle), QPoint(far, middle)};
    const char* const names[4] = {"W", "S", "A", "D"};
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = new QLabel(QLatin1String(names[i]), this);
        m_labels[i]->setFixedSize(kLabelSize, kLabelSize);
        m_labels[i]->setAlignment(Qt::AlignCenter);
        m_labels[i]->move(places[i]);
    }
    m_deleteButton->move(width() - m_deleteButton->width() - 10, 10);
    m_editButton->move(width() - m_editButton->width() - 10, height() - m_editButton->height() - 10);
    m_deleteButton->raise();
    m_editButton->raise();
    recordPosition(pos());
}

QPointF KaAuxiliaryWalking::touchPoint(const QSize& size) const
{
    if (!m_pressed) {
        return QPointF(-1, -1);
    }
    return QPointF(size.width() * m_relX + m_current.x(), size.height() * m_relY + m_current.y());
}

void KaAuxiliaryWalking::setAlpha(int alpha)
{
    KaAuxiliaryKey::setAlpha(alpha);
    int v = alpha;
    if (!isRecording() && manager() != nullptr && !manager()->showButtons()) {
        v = 0;
    }
    const QString style =
        QStringLiteral(
            "\n\t\t\tbackground-color: rgba(255, 255, 255, %1);\n\t\t\tcolor: rgba(96, 98, 102, %2)")
            .arg(v / 100.0)
            .arg(v / 100.0);
    for (QLabel* label : m_labels) {
        label->setStyleSheet(style);
    }
}

bool KaAuxiliaryWalking::isStepping() const
{
    return m_stepTimer != nullptr && m_stepTimer->isActive();
}

QPointF KaAuxiliaryWalking::targetFor(int mask, int orientation)
{
    double x = 0;
    double y = 0;
    if (mask & 1) {
        y = -kReach;
    }
    if (mask & 2) {
        x = -kReach;
    }
    if (mask & 4) {
        y = kReach;
    }
    if (mask & 8) {
        x = kReach;
    }
    if (orientation == Landscape) {
        return QPointF(int(-y), int(x));
    }
    return QPointF(x, y);
}

int KaAuxiliaryWalking::directionBit(const QKeyEvent* event)
{
    const QString name = keyName(event->key());
    if (name == QLatin1String("W")) {
        return 1;
    }
    if (name == QLatin1String("A")) {
        return 2;
    }
    if (name == QLatin1String("S")) {
        return 4;
    }
    if (name == QLatin1String("D")) {
        return 8;
    }
    return 0;
}

void KaAuxiliaryWalking::startStepping()
{
    if (m_stepTimer == nullptr) {
        m_stepTimer = new QTimer(this);
        m_stepTimer->setInterval(kStepMs);
        connect(m_stepTimer, &QTimer::timeout, this, &KaAuxiliaryWalking::step);
    }
    m_stepTimer->start();
}

void KaAuxiliaryWalking::step()
{
    if (m_current == m_target) {
        m_stepTimer->stop();
    }
    if (m_current.y() > m_target.y()) {
        m_current.ry() -= kStepPixels;
    } else if (m_current.y() < m_target.y()) {
        m_current.ry() += kStepPixels;
    }
    if (m_current.x() > m_target.x()) {
        m_current.rx() -= kStepPixels;
    } else if (m_current.x() < m_target.x()) {
        m_current.rx() += kStepPixels;
    }
    emit sigAuxiliaryKeyAction(2);
}

void KaAuxiliaryWalking::lift()
{
    if (m_stepTimer != nullptr) {
        m_stepTimer->stop();
    }
    m_current = QPointF();
    if (m_pressed) {
        m_pressed = false;
        emit sigAuxiliaryKeyAction(1);
    }
}

void KaAuxiliaryWalking::releaseInput()
{
    m_directionMask = 0;
    m_target = QPointF();
    lift();
}

bool KaAuxiliaryWalking::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (isRecording() || (!press && event->type() != QEvent::KeyRelease)) {
        return QObject::eventFilter(watched, event);
    }
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->isAutoRepeat()) {
        return true;
    }
    const int bit = directionBit(keyEvent);
    if (press) {
        m_directionMask |= bit;
        m_target = targetFor(m_directionMask, m_orientation);
        if (m_directionMask == 0) {
            return QObject::eventFilter(watched, event);
        }
        // A finger already down (a second direction before the first step) is not put down twice.
        const bool wasPressed = m_pressed;
        m_pressed = true;
        if (!wasPressed) {
            emit sigAuxiliaryKeyAction(0);
        }
        startStepping();
    } else {
        m_directionMask &= ~bit;
        m_target = targetFor(m_directionMask, m_orientation);
        if (m_directionMask != 0) {
            startStepping();
        } else if (m_pressed) {
            lift();
        }
    }
    return QObject::eventFilter(watched, event);
}

void KaAuxiliaryWalking::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
    QWidget::keyPressEvent(event);
}

void KaAuxiliaryWalking::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (m_background == nullptr) {
        return;
    }
    QPainter painter(this);
    double opacity = 0.0;
    if (m_applied || isRecording() || (manager() != nullptr && manager()->showButtons())) {
        opacity = m_alpha / 100.0;
    }
    painter.setOpacity(opacity);
    m_background->render(&painter, QRectF(20, 20, 40, 40));
}
