/*
 * Routes controller signals to the play objects of the manager's keys. A button name is offered to
 * each click key and the crosshair, or binds the focused one while recording. The left stick goes
 * straight to the walking key's play, whereas the right stick only stores its deflection, which a
 * timer turns into steady look steps. Releases and centred sticks pass even when the window is not
 * playing, so that a held finger can still be lifted.
 */
#include "keymap/gamepadplay.h"

#include "keymap/kaauxiliarykey.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/lookplay.h"
#include "keymap/padplay.h"
#include "platform/gamepadsource.h"

#include <QTimer>
#include <QWidget>

GamepadPlay::GamepadPlay(KeyboardMapMgr* manager, GamepadSource* source)
    : QObject(manager), m_manager(manager)
{
    connect(source, &GamepadSource::button, this, &GamepadPlay::onButton);
    connect(source, &GamepadSource::stick, this, &GamepadPlay::onStick);
    connect(source, &GamepadSource::disconnected, this, [this] {
        if (m_lookTimer != nullptr) {
            // Without this the timer would keep turning the view with the last deflection it was
            // given.
            m_lookTimer->stop();
        }
        m_manager->releaseAllInput();
    });
}

bool GamepadPlay::playing() const
{
    const auto* window = qobject_cast<QWidget*>(m_manager->parent());
    return window != nullptr && window->isActiveWindow() && !m_manager->isRecording();
}

QList<KaAuxiliaryKey*> GamepadPlay::bindableKeys() const
{
    QList<KaAuxiliaryKey*> keys = m_manager->clickKeys();
    if (KaAuxiliaryKey* crosshair = m_manager->crosshairKey()) {
        keys.append(crosshair);
    }
    return keys;
}

void GamepadPlay::onButton(const QString& name, bool pressed)
{
    if (m_manager->isRecording()) {
        if (pressed) {
            bind(name);
        }
        return;
    }
    // A release goes through even when the window no longer plays: it only lifts what is down.
    if (pressed && !playing()) {
        return;
    }
    for (KaAuxiliaryKey* key : bindableKeys()) {
        key->play()->keyEvent(name, pressed, false);
    }
}

void GamepadPlay::bind(const QString& name)
{
    for (KaAuxiliaryKey* key : bindableKeys()) {
        if (key->hasFocus()) {
            // A name that is already bound, here or on another key, leaves both the binding and
            // the modified flag alone.
            if (key->keyText() != name && !m_manager->isKeyInUse(name)) {
                key->setKeyText(name);
                m_manager->setModified(true);
            }
            return;
        }
    }
}

void GamepadPlay::onStick(int stick, double x, double y)
{
    const bool centred = x == 0.0 && y == 0.0;
    if (!centred && !playing()) {
        return;
    }
    if (stick == GamepadSource::LeftStick) {
        if (KaAuxiliaryKey* pad = m_manager->walkingKey()) {
            static_cast<PadPlay*>(pad->play())->stick(x, y);
        }
        return;
    }
    m_lookX = x;
    m_lookY = y;
    if (centred) {
        if (m_lookTimer != nullptr) {
            m_lookTimer->stop();
        }
        return;
    }
    if (m_lookTimer == nullptr) {
        m_lookTimer = new QTimer(this);
        m_lookTimer->setTimerType(Qt::PreciseTimer);
        m_lookTimer->setInterval(kLookStepMs);
        connect(m_lookTimer, &QTimer::timeout, this, &GamepadPlay::lookStep);
    }
    // The first step goes out at once. Later stick signals only update the stored deflection, so
    // the turning speed does not depend on how often the source reports.
    if (!m_lookTimer->isActive()) {
        lookStep();
        m_lookTimer->start();
    }
}

void GamepadPlay::lookStep()
{
    KaAuxiliaryKey* crosshair = m_manager->crosshairKey();
    if (crosshair == nullptr || !playing()) {
        m_lookTimer->stop();
        return;
    }
    auto* look = static_cast<LookPlay*>(crosshair->play());
    // View extents per step at full travel: 0.5 * 10 / 1000 = 0.005, so a deflection of 0.4 sends
    // 0.002.
    const double step = kLookRate * kLookStepMs / 1000.0;
    look->stick(m_lookX * step, m_lookY * step);
}
