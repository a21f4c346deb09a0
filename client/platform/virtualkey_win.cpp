/*
 * Prefers the event's native code and falls back to the Qt key mapping when that is 0.
 */
#include "platform/virtualkey.h"

#include <QKeyEvent>

quint32 VirtualKey::of(const QKeyEvent* event)
{
    const quint32 native = event->nativeVirtualKey();
    return native != 0 ? native : fromQtKey(event->key(), event->modifiers());
}
