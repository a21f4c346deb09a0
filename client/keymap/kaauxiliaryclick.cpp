/*
 * Turns key events of its mapped PC key into touch actions, 0 for down and 1 for up, and ignores
 * keys while a new mapping is being recorded.
 */
#include "keymap/kaauxiliaryclick.h"

#include "keymap/auxiliarykeytype.h"

#include <QKeyEvent>
#include <QSvgRenderer>

KaAuxiliaryClick::KaAuxiliaryClick(QWidget* parent, KeyboardMapMgr* manager)
    : KaAuxiliaryKey(parent, manager, Click)
{
    m_background = new QSvgRenderer(QStringLiteral(":/icon/svg/auxiliary_click.svg"), this);
}

bool KaAuxiliaryClick::eventFilter(QObject* watched, QEvent* event)
{
    if (!isRecording() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (matches(keyEvent)) {
            const bool down = event->type() == QEvent::KeyPress;
            // A release without its press (the key was held before play began) lifts nothing.
            if (down || m_pressed) {
                // Set before the signal, so a receiver that reads the key's state sees the new
                // one.
                m_pressed = down;
                emit sigAuxiliaryKeyAction(down ? 0 : 1);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
