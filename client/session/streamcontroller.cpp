#include "session/streamcontroller.h"

#include "session/datasourcelistener.h"
#include "session/multimediamgr.h"
#include "session/sessionlogging.h"
#include "session/videoleveltable.h"
#include "session/videoview.h"
#include "swplay/swdatasource.h"
#include "swplay/swplayer.h"

#include <QTimerEvent>

#include <mutex>

namespace {

// Camera sensor types of the device's sensor requests.
constexpr int kSensorCamera = 199;
constexpr int kSensorCameraAlt = 212;

using Lock = std::lock_guard<Mutex>;

} // namespace

StreamController::StreamController(QObject* parent) : QObject(parent)
{
    m_factory = [](int playerId, SWDataSourceListener* listener) {
        return std::make_shared<SWDataSource>(playerId, listener);
    };
}

// Ends the session while the child listeners still exist; QObject's destructor deletes them only
// after this body and the members are gone.
StreamController::~StreamController()
{
    stopSession();
}

void StreamController::setVideoView(VideoView* view)
{
    m_view = view;
}

void StreamController::setDataSourceFactory(DataSourceFactory factory)
{
    m_factory = std::move(factory);
}

void StreamController::startSession(const StreamingData& data, SessionMode mode)
{
    {
        Lock lock(m_mutex);
        if (m_player) {
            if (auto source = m_player->getDataSource()) {
                source->screenCast(0);
            }
            m_player->detachDataSource();
            m_player->stop();
            m_player.reset();
        }

        m_player = std::make_shared<SWPlayer>();
        m_listener = new DataSourceListener(this);
        connect(m_listener, &DataSourceListener::sigSensorInput, this, &StreamController::onSensorInput);
        connect(m_listener, &DataSourceListener::sigPlayInfo, this, &StreamController::sigPlayInfo);
        DataSourceListener* listener = m_listener;
        connect(m_listener, &DataSourceListener::sigConnectionStateChanged, this,
                [this, listener](int state, int reason) {
                    if (listener == m_listener) {
                        emit sigConnectionStateChanged(state, reason);
                    }
                });
        connect(m_listener, &DataSourceListener::sigClipboardText, this,
                [this, listener](const QString& text) {
                    if (listener == m_listener) {
                        emit sigClipboardText(text);
                    }
                });
        if (m_dataSource) {
            m_dataSource->setAccessUnitObserver(nullptr);
        }
        m_dataSource = m_factory(m_player->getId(), m_listener);
        m_dataSource->setAccessUnitObserver(m_observer);
        m_dataSource->setSound(m_soundOn);
        m_player->setSoundSink(m_soundSink);
        m_screen = QSize(data.screenWidth, data.screenHeight);

        const QByteArray host = data.controlIp.toUtf8();
        const QByteArray session = data.sessionId.toUtf8();
        const QByteArray pad = data.padCode.toUtf8();
        m_dataSource->setLoginParams(host.constData(), data.controlPort, data.userId, session.constData(),
                                     pad.constData(), 0);
        m_dataSource->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
        m_dataSource->setBusinessType(1);
        m_dataSource->setVideoLevels(kVideoLevelTable, kVideoLevelCount);
        m_dataSource->screenCast(3);

        m_mode = mode;
        if (mode == Interactive) {
            m_dataSource->setVideoLevel(0);
        } else if (mode == Tile) {
            sendFixedLevelLocked(6);
        } else {
            m_dataSource->screenCast(0);
        }

        m_player->setDataSource(m_dataSource);
        VideoDisplay* display = nullptr;
        if (m_view) {
            m_view->setDstFormat(-1, 720, 1280, 0);
            display = m_view.data();
        }
        m_player->setDisplay(display);
        m_player->start();
    }
    qCInfo(lcSession) << "session started for" << data.padCode << "mode" << mode;
    restartKeepAlive();
}

void StreamController::stopSession()
{
    // Camera pictures and the keep-alive click both feed the source, so they are cut off before it
    // is released. Calling this twice does no harm, as each step copes with finding nothing to
    // end.
    releaseCamera();
    stopKeepAlive();
    Lock lock(m_mutex);
    releaseSessionLocked();
}

// The caller must hold m_mutex. The player is detached and stopped before the source is, and the
// cleared pointers make later sends drop out at their null checks.
void StreamController::releaseSessionLocked()
{
    if (m_player) {
        if (auto source = m_player->getDataSource()) {
            source->screenCast(0);
        }
        m_player->detachDataSource();
        m_player->stop();
        m_player.reset();
    }
    if (m_dataSource) {
        m_dataSource->stop();
        m_dataSource.reset();
    }
}

void StreamController::setAccessUnitObserver(swplay::AccessUnitObserver* observer)
{
    Lock lock(m_mutex);
    m_observer = observer;
    if (m_dataSource) {
        m_dataSource->setAccessUnitObserver(observer);
    }
}

void StreamController::setSound(bool on)
{
    Lock lock(m_mutex);
    m_soundOn = on;
    if (m_dataSource) {
        m_dataSource->setSound(on);
    }
}

void StreamController::setSoundSink(swplay::SoundSink* sink)
{
    Lock lock(m_mutex);
    m_soundSink = sink;
    if (m_player) {
        m_player->setSoundSink(sink);
    }
}

void StreamController::playerStats(quint64& decoded, quint64& decodeUs, quint64& presentUs)
{
    Lock lock(m_mutex);
    // The three figures come from one snapshot, so they belong together. Each session has a new
    // player whose totals start over; StatsOverlay::measureDecoder recognises this by a falling
    // picture count.
    const SWPlayer::Stats stats = m_player ? m_player->stats() : SWPlayer::Stats();
    decoded = stats.decoded;
    decodeUs = stats.decodeUs;
    presentUs = stats.presentUs;
}

void StreamController::requestKeyFrame()
{
    Lock lock(m_mutex);
    if (m_dataSource) {
        m_dataSource->requestKeyFrame(0); // reason: start (of a recording)
    }
}

bool StreamController::takesFiles()
{
    Lock lock(m_mutex);
    return m_dataSource && m_dataSource->takesFiles();
}

swplay::FileStart StreamController::sendFile(int transferId, const QString& path,
                                             swplay::FileCallbacks callbacks)
{
    const QByteArray utf8 = path.toUtf8();
    Lock lock(m_mutex);
    return m_dataSource ? m_dataSource->sendFile(transferId, utf8.constData(), std::move(callbacks))
                        : swplay::FileStart::NotTaken;
}

bool StreamController::cancelFile(int transferId)
{
    Lock lock(m_mutex);
    return m_dataSource && m_dataSource->cancelFile(transferId);
}

void StreamController::releaseView(VideoView* view)
{
    Lock lock(m_mutex);
    // If another view has been set meanwhile, the display is left alone. The comparison works from
    // VideoView's destructor because the QPointer is cleared later, in the base class destructors.
    if (m_player && m_view == view) {
        m_player->setDisplay(nullptr);
    }
}

void StreamController::setSessionMode(SessionMode mode)
{
    Lock lock(m_mutex);
    // Without a session the mode is not stored either; startSession sets it from its own argument.
    if (mode == m_mode || !m_dataSource) {
        return;
    }
    m_mode = mode;
    // Player and source stay in place through standby, so resuming needs no new login. It returns
    // to automatic quality; a fixed row chosen earlier is not remembered.
    if (mode == Interactive) {
        m_dataSource->setVideoLevel(0);
        m_dataSource->screenCast(3);
    } else if (mode == Tile) {
        m_dataSource->setVideoLevel(3);
        m_dataSource->screenCast(1);
    } else {
        m_dataSource->screenCast(0);
    }
}

QSize StreamController::videoSize()
{
    Lock lock(m_mutex);
    if (!m_dataSource) {
        return QSize();
    }
    // These values are the answer if the call below leaves the structure unchanged: 432 by 768.
    VideoLevel level = {2, 432, 768, 20, 15, 1024, 45, 3, 3, 0, 0};
    m_dataSource->getVideoLevelResult(&level);
    return QSize(level.width, level.height);
}

QSize StreamController::touchSize()
{
    Lock lock(m_mutex);
    if (!m_dataSource) {
        return QSize();
    }
    int width = 0;
    int height = 0;
    m_dataSource->getScreenSize(&width, &height);
    // Both sides must be known. A reported 0 by 0 with connection values of 1080 by 1920 gives
    // 1080 by 1920.
    if (width > 0 && height > 0) {
        return QSize(width, height);
    }
    return m_screen.isValid() ? m_screen : QSize();
}

void StreamController::onTouchEvent(int action, QVector<int>& vecPosX, QVector<int>& vecPosY)
{
    // Surplus coordinates are ignored: three x and two y values make two pointers. The pressure
    // list needs the same length, since the source receives one count for all three arrays.
    const int count = qMin(vecPosX.size(), vecPosY.size());
    if (count == 0) {
        return;
    }
    const QVector<float> pressures(count, 0.0f);
    Lock lock(m_mutex);
    if (m_dataSource) {
        m_dataSource->sendTouchEvent(action, count, vecPosX.constData(), vecPosY.constData(),
                                     pressures.constData());
    }
}

void StreamController::onFunctionBtnClicked(int keyType)
{
    Lock lock(m_mutex);
    if (m_dataSource) {
        // The first argument is the kind of key event: 3 is a whole click, while the next two
        // methods send 1 for a press and 2 for a release.
        m_dataSource->sendKeyEvent(3, keyType);
    }
}

void StreamController::onKeyPressEvent(int key)
{
    Lock lock(m_mutex);
    if (m_dataSource) {
        m_dataSource->sendKeyEvent(1, key);
    }
}

void StreamController::onKeyReleaseEvent(int key)
{
    Lock lock(m_mutex);
    if (m_dataSource) {
        m_dataSource->sendKeyEvent(2, key);
    }
}

void StreamController::onInputEvent(QString inputString)
{
    const QByteArray utf8 = inputString.toUtf8();
    Lock lock(m_mutex);
    if (m_dataSource) {
        // The length includes the terminating zero byte, which QByteArray keeps behind its data:
        // "ab" is sent as 3 bytes, and empty text as 1.
        m_dataSource->sendInputString(utf8.constData(), utf8.size() + 1);
    }
}

void StreamController::onSendPicture(QByteArray ba)
{
    Lock lock(m_mutex);
    if (m_dataSource) {
        m_dataSource->sendPicture(ba.constData(), ba.size());
    }
}

void StreamController::onSendAudioData(QByteArray ba)
{
    Lock lock(m_mutex);
    if (m_dataSource) {
        m_dataSource->sendAudio(1, ba.constData(), ba.size());
    }
}

void StreamController::onVideoLevelChanged(int index)
{
    Lock lock(m_mutex);
    if (!m_dataSource) {
        return;
    }
    if (index == 0) {
        m_dataSource->setVideoLevel(0);
    } else if (index > 0 && index < kVideoLevelCount) {
        sendFixedLevelLocked(index);
    }
}

// The caller must hold m_mutex, have a data source and pass a valid row; none of this is checked
// here.
void StreamController::sendFixedLevelLocked(int row)
{
    const VideoLevel& level = kVideoLevelTable[row];
    m_dataSource->setVideoLevel(level.encoder, 0, level.width, level.height, 0, level.bitrateKbps, level.fps);
}

void StreamController::onSensorInput(int inputType, int state, int width, int height)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    if (inputType != kSensorCamera && inputType != kSensorCameraAlt) {
        return;
    }
    if (state == 0) {
        releaseCamera();
        return;
    }
    MultimediaMgr* manager = MultimediaMgr::instance();
    // The device may repeat its request. Without UniqueConnection, a second one would connect
    // again and each picture would be sent twice.
    connect(manager, &MultimediaMgr::sigSendPicture, this, &StreamController::onSendPicture,
            Qt::UniqueConnection);
    connect(manager, &MultimediaMgr::sigSendAudioData, this, &StreamController::onSendAudioData,
            Qt::UniqueConnection);
    manager->start(this);
}

void StreamController::releaseCamera()
{
    // The capture is shared, so only this controller's connections are removed, and other
    // receivers keep theirs. Also runs for sessions that never used the camera, where
    // disconnecting simply finds nothing.
    MultimediaMgr* manager = MultimediaMgr::instance();
    disconnect(manager, &MultimediaMgr::sigSendPicture, this, &StreamController::onSendPicture);
    disconnect(manager, &MultimediaMgr::sigSendAudioData, this, &StreamController::onSendAudioData);
    manager->stop(this);
}

void StreamController::onOperation()
{
    restartKeepAlive();
}

void StreamController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_keepAliveTimerId) {
        QObject::timerEvent(event);
        return;
    }
    {
        // The inner block releases the mutex before the timer is restarted. The timer can also run
        // without a session, and then the click is dropped.
        Lock lock(m_mutex);
        if (m_dataSource) {
            m_dataSource->sendKeyEvent(3, 0);
        }
    }
    restartKeepAlive();
}

void StreamController::restartKeepAlive()
{
    // Ending the old timer first keeps a single one running. Qt timers can be started and killed
    // only in the object's own thread, so onOperation must be called there too. A coarse timer may
    // be off by 5 percent, here one minute in twenty.
    stopKeepAlive();
    m_keepAliveTimerId = startTimer(kKeepAliveMs, Qt::CoarseTimer);
}

void StreamController::stopKeepAlive()
{
    // The value -1 means no timer, so stopping twice is harmless.
    if (m_keepAliveTimerId != -1) {
        killTimer(m_keepAliveTimerId);
        m_keepAliveTimerId = -1;
    }
}
