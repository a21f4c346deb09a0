/*
 * Stands in for a data source in tests: the overrides append their arguments to one list per kind
 * of call, and the getters hand out copies of those lists, all under one mutex. Order is kept
 * within a list but not between lists, so a test cannot tell whether a key came before a touch.
 * The send overrides return 0 without calling the base class, while screenCast() records the mode
 * and passes the call on.
 */
#pragma once

#include "swplay/swdatasource.h"

#include <QString>
#include <QVector>

#include <mutex>

// A real data source that never opens its connection and records what the controller asks of it.
// Thread-safe: sends may come from any thread.
class RecordingDataSource : public SWDataSource
{
public:
    struct Touch
    {
        int action;
        QVector<int> xs;
        QVector<int> ys;
        QVector<float> pressures;
    };
    struct Key
    {
        int action;
        int code;
    };

    using SWDataSource::SWDataSource;

    // Does not call the base class, so nothing is started.
    int startStreaming() override { return 0; }

    int screenCast(int mode) override
    {
        {
            // The lock ends with this block. The mutex is not recursive, so calling the base class
            // with it held would deadlock if that code came back to a method here.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_casts.append(mode);
        }
        return SWDataSource::screenCast(mode);
    }
    int sendTouchEvent(int action, int count, const int* x, const int* y, const float* pressure) override
    {
        Touch touch{action, {}, {}, {}};
        for (int i = 0; i < count; ++i) {
            touch.xs.append(x[i]);
            touch.ys.append(y[i]);
            // -1.0f marks a point sent with a null pressure array.
            touch.pressures.append(pressure != nullptr ? pressure[i] : -1.0f);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_touches.append(touch);
        return 0;
    }
    int sendKeyEvent(int action, int keyCode) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keys.append({action, keyCode});
        return 0;
    }
    int sendInputString(const char* text, int length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copies exactly length bytes, so the text needs no terminating NUL.
        m_texts.append(QByteArray(text, length));
        return 0;
    }

    // Returns a copy, so a test can go through it while other threads keep adding.
    QVector<int> casts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_casts;
    }
    QVector<Touch> touches() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_touches;
    }
    QVector<Key> keys() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_keys;
    }
    QVector<QByteArray> texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    // Mutable, so that the const getters can lock it.
    mutable std::mutex m_mutex;
    QVector<int> m_casts;
    QVector<Touch> m_touches;
    QVector<Key> m_keys;
    QVector<QByteArray> m_texts;
};
