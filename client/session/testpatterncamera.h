#pragma once

#include "session/camerasource.h"

#include <QSize>

// A camera for machines without one: each capture paints a moving test picture (a blue field
// with a white bar that moves on every picture and the picture's number in yellow squares) of a fixed size.
// Active from start() to stop(). GUI thread only.
class TestPatternCamera : public CameraSource
{
    Q_OBJECT

public:
    explicit TestPatternCamera(const QSize& size, QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }
    void capture() override;

    QSize size() const { return m_size; }
    // Pictures captured since construction.
    int captureCount() const { return m_count; }
    // The picture number `index` shows.
    static QImage paint(const QSize& size, int index);

private:
    QSize m_size;
    bool m_active = false;
    int m_count = 0;
};
