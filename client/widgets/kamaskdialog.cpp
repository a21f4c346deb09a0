/*
 * Keeps a translucent overlay and its panel fitted to a parent widget, by watching the parent
 * through an event filter. Resizes are applied as differences from the last parent size seen, so
 * an inset chosen by the owner survives them. Showing records which widget had the keyboard focus,
 * and hiding hands it back.
 */
#include "widgets/kamaskdialog.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

const QColor kMaskColour(0, 0, 0, 127);
constexpr int kMaskRadius = 8;

} // namespace

KaMaskDialog::KaMaskDialog(QWidget* parent) : QDialog(parent)
{
    // Replaces the dialog's window type, so with a parent the overlay is an ordinary child widget
    // drawn inside it.
    setWindowFlags(Qt::FramelessWindowHint);
    if (parent) {
        m_parentSize = parent->size();
        setGeometry(QRect(QPoint(0, 0), m_parentSize));
        parent->installEventFilter(this);
    }
}

void KaMaskDialog::setPanel(QWidget* panel, int top)
{
    m_panel = panel;
    m_panelTop = top;
    if (!parentWidget()) {
        resize(panel->width(), top + panel->height());
    }
    placePanel();
}

void KaMaskDialog::placePanel()
{
    if (!m_panel) {
        return;
    }
    const int reference = parentWidget() ? parentWidget()->width() : m_panel->width();
    m_panel->move((reference - m_panel->width()) / 2, m_panelTop);
}

void KaMaskDialog::followParent()
{
    const QSize parentSize = parentWidget()->size();
    // With the parent going from 800x600 to 1000x700, an overlay of 780x580 grows by 200x100 to
    // 980x680.
    const QSize grown = parentSize - m_parentSize;
    m_parentSize = parentSize;
    if (grown.isNull()) {
        return;
    }
    const QSize fitted = (size() + grown).expandedTo(QSize(0, 0));
    // Equal limits mean a fixed size, which resize() alone could not change.
    if (minimumSize() == maximumSize()) {
        setFixedSize(fitted);
    } else {
        resize(fitted);
    }
    placePanel();
}

bool KaMaskDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        followParent();
    }
    return QDialog::eventFilter(watched, event);
}

void KaMaskDialog::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMaskColour);
    painter.drawRoundedRect(rect(), kMaskRadius, kMaskRadius);
}

void KaMaskDialog::showEvent(QShowEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the overlay is not recorded, since that widget disappears with the
    // overlay.
    m_returnFocus = focus && focus != this && !isAncestorOf(focus) ? focus : nullptr;
    QDialog::showEvent(event);
}

void KaMaskDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus)) {
        return;
    }
    QWidget* target = m_returnFocus && m_returnFocus->isVisible() ? m_returnFocus.data() : parentWidget();
    if (target && target->isVisible()) {
        target->setFocus(Qt::OtherFocusReason);
    }
}
