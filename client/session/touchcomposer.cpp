#include "session/touchcomposer.h"

TouchComposer::TouchComposer(QObject* parent) : QObject(parent) {}

void TouchComposer::setKeySource(KeyTouchSource* source)
{
    m_keys = source;
}

void TouchComposer::set(Slot slot, const QVector<QPoint>& points)
{
    QMutexLocker lock(&m_mutex);
    m_slots[int(slot)] = points;
}

void TouchComposer::compose(const QSize& size, QVector<int>& xs, QVector<int>& ys) const
{
    const int before = xs.size();
    const auto append = [&xs, &ys](const QVector<QPoint>& points) {
        for (const QPoint& p : points) {
            xs.append(p.x());
            ys.append(p.y());
        }
    };
    QMutexLocker lock(&m_mutex);
    append(m_slots[int(Slot::Gesture)]);
    if (m_keys) {
        m_keys->appendTouches(xs, ys, size);
    }
    append(m_slots[int(Slot::Mouse)]);
    append(m_slots[int(Slot::Mirrored)]);
    if (xs.size() == before) {
        xs.append(-1);
        ys.append(-1);
    }
}
