#include "session/devicesession.h"

#include "net/applyreply.h"
#include "net/httphelper.h"
#include "session/deviceclipboard.h"
#include "session/devicesound.h"
#include "session/filesendcontrol.h"
#include "session/keyforwarder.h"
#include "session/screenrecorder.h"
#include "session/sessionlogging.h"
#include "session/streamcontroller.h"
#include "session/touchcomposer.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Reasons of a refused login (0x200 + the device's refusal reason, docs/protocol.md): the device
// does not know the pad code, or the session is wrong or has ended. Only a new apply helps then.
constexpr int kRefusedUnknownDevice = 0x202;
constexpr int kRefusedBadSession = 0x203;

bool isSessionRefused(int reason)
{
    return reason == kRefusedUnknownDevice || reason == kRefusedBadSession;
}

} // namespace

DeviceSession::DeviceSession(Role role, QObject* parent)
    : QObject(parent), m_role(role), m_controller(new StreamController(this)),
      m_composer(new TouchComposer(this))
{
    connect(m_controller, &StreamController::sigPlayInfo, this, &DeviceSession::playInfo);
    connect(m_controller, &StreamController::sigConnectionStateChanged, this,
            &DeviceSession::onConnectionState);
    m_keys = new KeyForwarder(this);
    m_keys->setStreamController(m_controller);
    if (role == Role::GroupTile) {
        return;
    }
    // Of a group only the master's device reaches the PC's clipboard and plays its sound.
    m_clipboard = new DeviceClipboard(m_controller, this);
    m_sound = new DeviceSound(m_controller, this);
    if (role == Role::DeviceWindow) {
        m_recorder = new ScreenRecorder(this);
        // Emitted on the network thread; the controller is asked on the GUI thread.
        connect(m_recorder, &ScreenRecorder::keyFrameWanted, m_controller, &StreamController::requestKeyFrame,
                Qt::QueuedConnection);
    }
}

DeviceSession::~DeviceSession()
{
    m_keys->releaseAll();
    m_controller->stopSession();
}

bool DeviceSession::hasConnectionValues(const StreamingData& data)
{
    return !data.controlIp.isEmpty() && data.controlPort != 0 && !data.sessionId.isEmpty();
}

void DeviceSession::showIn(VideoView* view)
{
    view->setStreamController(m_controller);
    view->setTouchComposer(m_composer);
    m_controller->setVideoView(view);
}

void DeviceSession::attachFileSend(QWidget* window, VideoView* view)
{
    if (m_fileSend) {
        return;
    }
    m_fileSend = new FileSendControl(window, view, m_controller);
    m_fileSend->setParent(this);
}

void DeviceSession::apply(const QString& serviceId)
{
    qCDebug(lcSession) << "apply device request start";
    if (!m_apiClient) {
        m_apiClient = new HttpHelper(this);
    }
    const QJsonObject body{{QStringLiteral("service_id"), serviceId},
                           {QStringLiteral("action_type"), QStringLiteral("device_apply")}};
    m_apiClient->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/actionDevice"),
        QString::fromUtf8(QJsonDocument(body).toJson()),
        [this, serviceId](const ResponseData& response) {
            if (response.code != 200) {
                onApplyFailed(QStringLiteral("single controller apply device failed, error code ---> %1")
                                  .arg(response.code),
                              response.msg);
                return;
            }
            onApplySucceeded(serviceId, response);
        },
        [this](const QString& error) {
            onApplyFailed(QStringLiteral("single controller apply device failed, error msg ---> ") + error,
                          error);
        });
}

void DeviceSession::onApplyFailed(const QString& logLine, const QString& message)
{
    qCDebug(lcSession).noquote() << logLine;
    if (m_reapplying) {
        // The reconnecting overlay already tells the user; try again while it counts.
        QTimer::singleShot(kReapplyRetryMs, this, [this] {
            if (m_reapplying && !m_gaveUp) {
                apply(m_device.serviceId);
            } else {
                m_reapplying = false;
            }
        });
        return;
    }
    emit applyFailed(message);
}

void DeviceSession::onApplySucceeded(const QString& serviceId, const ResponseData& response)
{
    const ApplyReply reply = ApplyReply::fromDeviceApply(response.data.toObject());
    if (!reply.hasEndpoint()) {
        // A reply without an endpoint would leave a white window that never streams.
        qCWarning(lcSession) << "single controller apply device failed: no control endpoint in the reply";
        // The text is translated in the device window's context, where the user reads it.
        emit applyFailed(QCoreApplication::translate("SingleController",
                                                     "The service sent no connection for this device"));
        return;
    }
    qCDebug(lcSession) << "single controller apply device success";
    m_device.serviceId = serviceId;
    m_device.padCode = reply.padCode;
    m_device.sessionId = reply.sessionId;
    m_device.userId = reply.userId;
    m_device.controlIp = reply.controlIp;
    m_device.controlPort = reply.controlPort;
    m_reapplying = false;
    m_gaveUp = false;
    startStreaming();
}

bool DeviceSession::start(const StreamingData& data)
{
    m_device = data;
    if (!hasConnectionValues(data)) {
        m_controller->stopSession();
        return false;
    }
    startStreaming();
    return true;
}

bool DeviceSession::restart()
{
    return start(m_device);
}

void DeviceSession::stop()
{
    m_controller->stopSession();
}

void DeviceSession::startStreaming()
{
    if (m_role == Role::GroupTile) {
        m_controller->startSession(m_device, Tile);
    } else {
        m_controller->startSession(m_device, Interactive);
        if (m_quality > 0) {
            m_controller->onVideoLevelChanged(m_quality);
        }
        if (m_standby) {
            m_controller->setSessionMode(Standby);
        }
    }
    emit streamingStarted();
}

void DeviceSession::reapply()
{
    m_reapplying = true;
    m_gaveUp = false;
    apply(m_device.serviceId);
}

void DeviceSession::giveUp()
{
    qCWarning(lcSession) << "the device could not be reached; the stream stops";
    m_reapplying = false;
    m_gaveUp = true;
    m_controller->stopSession();
}

void DeviceSession::onConnectionState(int state, int reason)
{
    m_state = state;
    emit connectionStateChanged(state, reason);
    if (state == SWDataSourceListener::StateReconnecting && isSessionRefused(reason) && !m_reapplying &&
        !m_gaveUp && m_role == Role::DeviceWindow) {
        qCInfo(lcSession) << "the device refused the session; applying for it again";
        reapply();
    }
}

void DeviceSession::setStandby(bool standby)
{
    m_standby = standby;
    m_controller->setSessionMode(standby ? Standby : Interactive);
    // The interactive mode starts on automatic quality; the chosen one comes back with the video.
    if (!standby && m_quality > 0) {
        m_controller->onVideoLevelChanged(m_quality);
    }
}

void DeviceSession::setQuality(int index)
{
    m_quality = index;
    m_controller->onVideoLevelChanged(index);
}

QPoint DeviceSession::touchPoint(int action, const QPointF& fraction, const QSize& screen)
{
    if (action == 1) {
        return QPoint(-1, -1);
    }
    return QPoint(int(float(screen.width()) * float(fraction.x())),
                  int(float(screen.height()) * float(fraction.y())));
}

void DeviceSession::mirrorTouch(int action, const QVector<QPointF>& fractions)
{
    const QSize screen = m_controller->touchSize();
    if (!screen.isValid() || fractions.isEmpty()) {
        return;
    }
    QVector<QPoint> points;
    if (action != 1) {
        points.reserve(fractions.size());
        for (const QPointF& fraction : fractions) {
            points.append(touchPoint(action, fraction, screen));
        }
    }
    m_composer->set(TouchComposer::Slot::Mirrored, points);
    QVector<int> xs;
    QVector<int> ys;
    m_composer->compose(screen, xs, ys);
    m_controller->onTouchEvent(action, xs, ys);
}

void DeviceSession::replayTouch(int action, const QVector<QPointF>& fractions)
{
    const QSize screen = m_controller->touchSize();
    if (!screen.isValid()) {
        return;
    }
    QVector<QPoint> points;
    points.reserve(fractions.size());
    for (const QPointF& fraction : fractions) {
        points.append(QPoint(qRound(fraction.x() * screen.width()), qRound(fraction.y() * screen.height())));
    }
    m_composer->set(TouchComposer::Slot::Mirrored, points);
    QVector<int> xs;
    QVector<int> ys;
    m_composer->compose(screen, xs, ys);
    m_controller->onTouchEvent(action, xs, ys);
}

void DeviceSession::sendText(const QString& text)
{
    m_controller->onInputEvent(text);
}

void DeviceSession::clickFunctionKey(int keyType)
{
    m_controller->onFunctionBtnClicked(keyType);
}

void DeviceSession::pressKey(int keyCode)
{
    m_controller->onKeyPressEvent(keyCode);
}

void DeviceSession::releaseKey(int keyCode)
{
    m_controller->onKeyReleaseEvent(keyCode);
}
