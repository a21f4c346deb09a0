#include "platform/virtualgamepad.h"

#include <QTimer>

#include <SDL.h>

#include <cmath>

namespace {

constexpr int kDemoStepMs = 20;
constexpr int kDemoCircleSteps = 4000 / kDemoStepMs;
constexpr int kDemoTapSteps = 2000 / kDemoStepMs;

} // namespace

VirtualGamepad::VirtualGamepad(QObject* parent) : QObject(parent)
{
    m_deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
    if (m_deviceIndex >= 0) {
        m_joystick = SDL_JoystickOpen(m_deviceIndex);
    }
}

VirtualGamepad::~VirtualGamepad()
{
    if (m_joystick != nullptr) {
        SDL_JoystickClose(static_cast<SDL_Joystick*>(m_joystick));
        SDL_JoystickDetachVirtual(m_deviceIndex);
    }
}

void VirtualGamepad::setButton(int sdlButton, bool pressed)
{
    if (m_joystick != nullptr) {
        SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(m_joystick), sdlButton, pressed ? 1 : 0);
    }
}

void VirtualGamepad::setAxis(int sdlAxis, int value)
{
    if (m_joystick != nullptr) {
        SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(m_joystick), sdlAxis,
                                   Sint16(qBound(-32768, value, 32767)));
    }
}

void VirtualGamepad::startDemo()
{
    if (m_demoTimer == nullptr) {
        m_demoTimer = new QTimer(this);
        m_demoTimer->setInterval(kDemoStepMs);
        connect(m_demoTimer, &QTimer::timeout, this, &VirtualGamepad::demoStep);
    }
    m_demoTimer->start();
}

void VirtualGamepad::demoStep()
{
    ++m_demoTick;
    const double angle = 2 * M_PI * (m_demoTick % kDemoCircleSteps) / kDemoCircleSteps;
    setAxis(SDL_CONTROLLER_AXIS_LEFTX, int(std::cos(angle) * 30000));
    setAxis(SDL_CONTROLLER_AXIS_LEFTY, int(std::sin(angle) * 30000));
    const int tap = m_demoTick % kDemoTapSteps;
    if (tap == 0 || tap == 10) {
        setButton(SDL_CONTROLLER_BUTTON_A, tap == 0);
    }
}
