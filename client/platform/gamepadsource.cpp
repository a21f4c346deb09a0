#include "platform/gamepadsource.h"

#include "platform/virtualgamepad.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <SDL.h>

#include <cmath>

Q_LOGGING_CATEGORY(lcGamepad, "kavio.gamepad")

namespace {

const char* const kButtonNames[] = {"A",  "B",  "X",  "Y",  "Back", "Guide", "Start", "L3",
                                    "R3", "LB", "RB", "Up", "Down", "Left",  "Right"};
constexpr int kButtonCount = int(sizeof(kButtonNames) / sizeof(kButtonNames[0]));
const QString kPrefix = QStringLiteral("Pad ");

double unit(int value)
{
    const double v = qBound(-1.0, value / 32767.0, 1.0);
    return std::fabs(v) < GamepadSource::kDeadZone ? 0.0 : v;
}

} // namespace

GamepadSource::GamepadSource(QObject* parent) : QObject(parent)
{
    // The client's own crash handler keeps the signals; SDL reads controllers without a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        qCWarning(lcGamepad) << "game controllers unavailable:" << SDL_GetError();
        return;
    }
    m_available = true;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kIdlePollMs);
    connect(m_timer, &QTimer::timeout, this, &GamepadSource::poll);
    m_timer->start();
    if (qgetenv("KAVIO_GAMEPAD") == "test") {
        m_demo = new VirtualGamepad(this);
        m_demo->startDemo();
    }
}

GamepadSource::~GamepadSource()
{
    if (!m_available) {
        return;
    }
    delete m_demo;
    close();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

GamepadSource* GamepadSource::shared()
{
    static QPointer<GamepadSource> source;
    if (source.isNull()) {
        source = new GamepadSource(QCoreApplication::instance());
    }
    return source;
}

QString GamepadSource::buttonName(int sdlButton)
{
    if (sdlButton < 0 || sdlButton >= kButtonCount) {
        return QString();
    }
    return kPrefix + QLatin1String(kButtonNames[sdlButton]);
}

bool GamepadSource::isControlName(const QString& name)
{
    if (!name.startsWith(kPrefix)) {
        return false;
    }
    const QString rest = name.mid(kPrefix.size());
    if (rest == QLatin1String("LT") || rest == QLatin1String("RT")) {
        return true;
    }
    for (const char* button : kButtonNames) {
        if (rest == QLatin1String(button)) {
            return true;
        }
    }
    return false;
}

void GamepadSource::poll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (m_controller == nullptr) {
                openFirst();
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (event.cdevice.which == m_instanceId) {
                close();
                emit disconnected();
                openFirst();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (event.cbutton.which == m_instanceId) {
                const QString name = buttonName(event.cbutton.button);
                if (!name.isEmpty()) {
                    emit button(name, event.type == SDL_CONTROLLERBUTTONDOWN);
                }
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.which == m_instanceId) {
                onAxis(event.caxis.axis, event.caxis.value);
            }
            break;
        default:
            break;
        }
    }
}

void GamepadSource::onAxis(int axis, int value)
{
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        const int index = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
        const double v = qBound(0.0, value / 32767.0, 1.0);
        const bool down = m_trigger[index] ? v > kTriggerUp : v > kTriggerDown;
        if (down != m_trigger[index]) {
            m_trigger[index] = down;
            emit button(kPrefix + QLatin1String(index == 0 ? "LT" : "RT"), down);
        }
        return;
    }
    const int which = axis <= SDL_CONTROLLER_AXIS_LEFTY ? LeftStick : RightStick;
    const int component = axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_RIGHTX ? 0 : 1;
    const double v = unit(value);
    if (v == m_stick[which][component]) {
        return;
    }
    m_stick[which][component] = v;
    emit stick(which, m_stick[which][0], m_stick[which][1]);
}

void GamepadSource::openFirst()
{
    for (int index = 0; index < SDL_NumJoysticks() && m_controller == nullptr; ++index) {
        if (!SDL_IsGameController(index)) {
            continue;
        }
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (controller == nullptr) {
            qCWarning(lcGamepad) << "cannot open controller" << index << SDL_GetError();
            continue;
        }
        m_controller = controller;
        m_instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        const char* name = SDL_GameControllerName(controller);
        m_name = name != nullptr ? QString::fromUtf8(name) : QStringLiteral("Game controller");
        m_timer->setInterval(kPollMs);
        qCInfo(lcGamepad) << "controller connected:" << m_name;
        emit connected(m_name);
    }
}

void GamepadSource::close()
{
    if (m_controller == nullptr) {
        return;
    }
    qCInfo(lcGamepad) << "controller disconnected:" << m_name;
    SDL_GameControllerClose(static_cast<SDL_GameController*>(m_controller));
    m_controller = nullptr;
    m_instanceId = -1;
    m_timer->setInterval(kIdlePollMs);
    m_name.clear();
    m_stick[0][0] = m_stick[0][1] = m_stick[1][0] = m_stick[1][1] = 0.0;
    m_trigger[0] = m_trigger[1] = false;
}
