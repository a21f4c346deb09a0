/*
 * Draws the four-direction pad and lays out its letters and buttons in a fixed square. The
 * constructor gives the base class a PadPlay, and the direction, target and stepping queries are
 * passed on to that object, so the widget keeps no movement state of its own. Painting and label
 * styling both depend on the recording state and on the manager's show-buttons setting.
 */
#include "keymap/kaauxiliarywalking.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/padplay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace {

constexpr int kPadSize = 80;
constexpr int kLabelSize = 16;

} // namespace

KaAuxiliaryWalking::KaAuxiliaryWalking(QWidget* parent, KeyboardMapMgr* manager)
    : KaAuxiliaryKey(parent, manager, Walking, new PadPlay)
{
    m_background = new QSvgRenderer(QStringLiteral(":/icon/svg/auxiliary_walking.svg"), this);
    m_keyLabel->hide();
    setFixedSize(kPadSize, kPadSize);
    // This comes to 32 and far to 64, so W sits at (32, 0), S at (32, 64), A at (0, 32) and D at
    // (64, 32).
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
    // The labels were created later and would otherwise be stacked above the buttons.
    m_deleteButton->raise();
    m_editButton->raise();
    recordPosition(pos());
}

void KaAuxiliaryWalking::setAlpha(int alpha)
{
    KaAuxiliaryKey::setAlpha(alpha);
    int v = alpha;
    if (!isRecording() && manager() != nullptr && !manager()->showButtons()) {
        v = 0;
    }
    const QString style = labelStyle(v, 11);
    for (QLabel* label : m_labels) {
        label->setStyleSheet(style);
    }
}

PadPlay* KaAuxiliaryWalking::pad() const
{
    // The cast holds because the constructor passes a PadPlay to the base class.
    return static_cast<PadPlay*>(play());
}

int KaAuxiliaryWalking::directionMask() const
{
    return pad()->directionMask();
}

QPointF KaAuxiliaryWalking::target() const
{
    return pad()->target();
}

QPointF KaAuxiliaryWalking::current() const
{
    return pad()->current();
}

bool KaAuxiliaryWalking::isStepping() const
{
    return pad()->isStepping();
}

QPointF KaAuxiliaryWalking::targetFor(int mask, int orientation)
{
    return PadPlay::targetFor(mask, orientation);
}

void KaAuxiliaryWalking::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
    // Calls QWidget's handler and not KaAuxiliaryKey's, so the press goes on to the parent widget.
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
