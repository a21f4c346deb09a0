/*
 * Connects the look play to the real mouse cursor. When the play reports that looking has begun,
 * the cursor is saved, hidden and moved to the crosshair's centre. From then on the event filter
 * turns each mouse move into an offset from that centre, puts the cursor back and passes the
 * offset on as portrait fractions. When looking ends, the cursor returns to its saved place.
 */
#include "keymap/kaauxiliarycrosshair.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarykeyeditor.h"
#include "keymap/lookplay.h"
#include "widgets/eventapi.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QSvgRenderer>

KaAuxiliaryCrosshair::KaAuxiliaryCrosshair(QWidget* parent, KeyboardMapMgr* manager)
    : KaAuxiliaryKey(parent, manager, Crosshair, new LookPlay)
{
    m_background = new QSvgRenderer(QStringLiteral(":/icon/svg/auxiliary_crosshair.svg"), this);
    m_keyLabel->installEventFilter(this);
    m_noteLabel->hide();
    connect(look(), &LookPlay::lookingChanged, this, &KaAuxiliaryCrosshair::onLookingChanged);
    recordPosition(pos());
}

LookPlay* KaAuxiliaryCrosshair::look() const
{
    return static_cast<LookPlay*>(play());
}

double KaAuxiliaryCrosshair::mouseDpi() const
{
    return look()->mouseDpi();
}

void KaAuxiliaryCrosshair::setMouseDpi(double dpi)
{
    look()->setMouseDpi(dpi);
}

double KaAuxiliaryCrosshair::accumX() const
{
    return look()->accumX();
}

double KaAuxiliaryCrosshair::accumY() const
{
    return look()->accumY();
}

QPoint KaAuxiliaryCrosshair::globalCentre() const
{
    const QPoint centre(x() + width() / 2, y() + height() / 2);
    return parentWidget() != nullptr ? parentWidget()->mapToGlobal(centre) : centre;
}

void KaAuxiliaryCrosshair::syncEditor()
{
    KaAuxiliaryKey::syncEditor();
    m_keyEditor->setMouseDpi(mouseDpi());
}

void KaAuxiliaryCrosshair::onLookingChanged(bool looking)
{
    if (looking) {
        // Saved before the cursor is moved, otherwise the crosshair's centre would be restored at
        // the end.
        m_savedCursorPos = QCursor::pos();
        QCursor::setPos(globalCentre());
    } else {
        QCursor::setPos(m_savedCursorPos.toPoint());
    }
    if (parentWidget()) {
        parentWidget()->setCursor(looking ? Qt::BlankCursor : Qt::ArrowCursor);
    }
}

void KaAuxiliaryCrosshair::onMouseMove(const QPoint& globalPos)
{
    const QPoint centre = globalCentre();
    const QPoint delta = globalPos - centre;
    if (delta.isNull()) {
        return; // the echo of re-centring the cursor
    }
    // Re-centring after each move makes every delta a fresh motion and keeps the cursor from
    // running into the screen's edge.
    QCursor::setPos(centre);
    const QWidget* view = parentWidget();
    const double W = view != nullptr ? qMax(1, view->width()) : 1;
    const double H = view != nullptr ? qMax(1, view->height()) : 1;
    if (m_orientation == Portrait) {
        look()->look(delta.x() / W, delta.y() / H);
    } else {
        // Turns a landscape motion into portrait axes. In a 1600 x 900 view, 16 px right and 9 px
        // up is a delta of (16, -9) and gives look(0.01, 0.01).
        look()->look(-delta.y() / H, delta.x() / W);
    }
}

bool KaAuxiliaryCrosshair::eventFilter(QObject* watched, QEvent* event)
{
    if (!isRecording() && event->type() == QEvent::MouseMove && isPressed() && watched != m_keyLabel) {
        onMouseMove(EventApi::globalPos(static_cast<QMouseEvent*>(event)));
    }
    return KaAuxiliaryKey::eventFilter(watched, event);
}
