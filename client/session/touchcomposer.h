#pragma once

#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QVector>

#include "keymap/keytouchsource.h"

// The pointers that are down on one device, each kind in its slot, and the full pointer list the
// device gets with every touch: the wheel gesture's fingers, then the mapped keys' fingers (each
// click key, the pad's finger, the look finger, in the key source's fixed order), then the mouse
// pointer and the input mirrored from a group's master. With no pointer down the list is the
// single pair (-1, -1).
//
// Owned by the device's session. The slots may be set from the group's batch worker too (a tile's
// mirrored input); the key source is read on the GUI thread only and is never set on a tile.
class TouchComposer : public QObject
{
    Q_OBJECT

public:
    enum class Slot
    {
        Gesture,
        Mouse,
        Mirrored
    };

    explicit TouchComposer(QObject* parent = nullptr);

    // The mapped keys over the view (null: none). GUI thread.
    void setKeySource(KeyTouchSource* source);
    KeyTouchSource* keySource() const { return m_keys.data(); }
    // The pointers of one slot in device pixels of the portrait screen; empty lifts them.
    void set(Slot slot, const QVector<QPoint>& points);
    void clear(Slot slot) { set(slot, {}); }
    // Appends the full list for a screen of `size` (device pixels of the portrait screen).
    void compose(const QSize& size, QVector<int>& xs, QVector<int>& ys) const;

private:
    static constexpr int kSlots = 3;

    mutable QMutex m_mutex; // guards m_slots
    QVector<QPoint> m_slots[kSlots];
    QPointer<KeyTouchSource> m_keys;
};
