#include "platform/virtualkey.h"

#include <QKeyEvent>

quint32 VirtualKey::of(const QKeyEvent* event)
{
    // nativeVirtualKey() is an X keysym here, not a Windows code.
    return fromQtKey(event->key(), event->modifiers());
}
