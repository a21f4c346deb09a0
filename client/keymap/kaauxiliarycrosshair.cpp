/*
 * Turns mouse movement into a dragging finger, for looking around. A fresh press of the mapped key
 * toggles between startLooking and stopLooking; in between, look adds up each move as a fraction
 * of the view and puts the cursor back in the centre. touchPoint converts the sums to device
 * pixels and flags a finger that left the screen, which look answers by lifting it and pressing
 * again.
 */
#include "keymap/kaauxiliarycrosshair.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarykeyeditor.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSvgRenderer>

KaAuxiliaryCrosshair::KaAuxiliaryCrosshair(QWidget* parent, KeyboardMapMgr* manager)
    : KaAuxiliaryKey(parent, manager, Crosshair)
{
    m_background = new QSvgRenderer(QStringLiteral(":/icon/svg/auxiliary_crosshair.svg"), this);
    m_keyLabel->installEventFilter(this);
    m_noteLabel->hide();
    recordPosition(pos());
}

QPoint KaAuxiliaryCrosshair::globalCentre() const
{
    const QPoint centre(x() + width() / 2, y() + height() / 2);
    return parentWidget() != nullptr ? parentWidget()->mapToGlobal(centre) : centre;
}

// The finger's offset is a quarter of the summed movement times m_mouseDpi. With width 1000,
// m_relX 0.5, a sum of 0.2 and a factor of 1, x is 500 + 50 = 550.
QPointF KaAuxiliaryCrosshair::touchPoint(const QSize& size) const
{
    if (!m_pressed) {
        return QPointF(-1, -1);
    }
    const double wd = size.width();
    const double hd = size.height();
    const double bx = wd * m_relX;
    const double by = hd * m_relY;
    const double px = m_mouseDpi * (wd * m_accumX) * 0.25 + bx;
    const double py = by + hd * m_accumY * m_mouseDpi * 0.25;
    if (px > wd || px < 0 || py > hd || py < 0) {
        // Set even though the method is const; look reads it after its move signal.
        m_needReset = true;
    }
    return QPointF(px, py);
}

void KaAuxiliaryCrosshair::syncEditor()
{
    KaAuxiliaryKey::syncEditor();
    m_keyEditor->setMouseDpi(m_mouseDpi);
}

void KaAuxiliaryCrosshair::startLooking()
{
    // Must precede the signal, or touchPoint would still answer (-1, -1) for the press.
    m_pressed = true;
    m_savedCursorPos = QCursor::pos();
    QCursor::setPos(globalCentre());
    emit sigAuxiliaryKeyAction(0);
    if (parentWidget()) {
        parentWidget()->setCursor(Qt::BlankCursor);
    }
}

void KaAuxiliaryCrosshair::stopLooking()
{
    m_pressed = false;
    emit sigAuxiliaryKeyAction(1);
    QCursor::setPos(m_savedCursorPos.toPoint());
    // Cleared so that the next look starts at the key's own place.
    m_accumX = 0.0;
    m_accumY = 0.0;
    if (parentWidget()) {
        parentWidget()->setCursor(Qt::ArrowCursor);
    }
}

void KaAuxiliaryCrosshair::releaseInput()
{
    if (m_pressed) {
        stopLooking();
    }
}

void KaAuxiliaryCrosshair::look(const QPoint& globalPos)
{
    const QPoint centre = globalCentre();
    const QPoint delta = globalPos - centre;
    if (delta.isNull()) {
        return; // the echo of re-centring the cursor
    }
    // Each move is measured from the centre, and the cursor cannot run into the screen edge.
    QCursor::setPos(centre);
    const QWidget* view = parentWidget();
    const double W = view != nullptr ? qMax(1, view->width()) : 1;
    const double H = view != nullptr ? qMax(1, view->height()) : 1;
    if (m_orientation == Portrait) {
        m_accumX += delta.x() / W;
        m_accumY += delta.y() / H;
    } else {
        // Outside portrait the axes are swapped: moving down 10 in a view 500 high adds -0.02 to
        // x.
        m_accumX += -delta.y() / H;
        m_accumY += delta.x() / W;
    }
    emit sigAuxiliaryKeyAction(2);
    // The flag is seen here only if a receiver called touchPoint during the signal above.
    if (m_needReset) {
        // False during the release so touchPoint gives (-1, -1); the new press then starts from
        // zero sums.
        m_pressed = false;
        m_needReset = false;
        emit sigAuxiliaryKeyAction(1);
        m_accumX = 0.0;
        m_accumY = 0.0;
        m_pressed = true;
        emit sigAuxiliaryKeyAction(0);
    }
}

bool KaAuxiliaryCrosshair::eventFilter(QObject* watched, QEvent* event)
{
    if (isRecording()) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Holding the key must not flicker the look on and off: only a fresh press toggles.
        if (!keyEvent->isAutoRepeat() && matches(keyEvent)) {
            if (m_pressed) {
                stopLooking();
            } else {
                startLooking();
            }
        }
    } else if (event->type() == QEvent::MouseMove && m_pressed && watched != m_keyLabel) {
        look(static_cast<QMouseEvent*>(event)->globalPos());
    }
    return QObject::eventFilter(watched, event);
}
