#pragma once

#include <cstddef>

// Callbacks of an SWDataSource. Every callback runs on the data source's network thread, never
// on the thread that created the source; implementations must return quickly and must not call
// back into the data source or its player (post the work elsewhere instead). Text arguments are
// only valid during the call. The default implementations log the event to the library log.
class SWDataSourceListener
{
public:
    // Connection states reported by onConnectionStateChanged().
    enum ConnectionState
    {
        StateConnecting = 1,   // TCP connect and login under way
        StateConnected = 2,    // the device accepted the login; video flows when screen cast is on
        StateReconnecting = 3, // the connection was lost or refused; the next attempt is scheduled
        StateStopped = 4,      // stop() was called; no further callbacks follow
    };

    // A device that streams interactively pings all the time; once it has been silent this long
    // the link counts as lost (StateReconnecting, reason -1): the link has carried nothing since
    // this long before the report (a reset or refusal is reported at once).
    static constexpr int kQuietLinkMs = 800;

    virtual ~SWDataSourceListener() = default;

    // The device asks for a PC sensor with a picture size (sensor types 199 and 212: the camera;
    // state != 0 on, 0 off).
    virtual void onSensorRequest(int sensorType, int state, int width, int height);
    // The same request when the device gave no size.
    virtual void onSensorRequest(int sensorType, int state);

    // About once a second while connected: JSON text {"delayTime": <round trip ms>, "fps": <frames
    // decoded in the last second>, "bitrateKbps": <video kbit/s received>, "width": <stream width>,
    // "height": <stream height>, "level": <automatic level row or 0>, "targetKbps": <the bit rate
    // the device aims at now, from its rate control>, "linkKbps": <the rate the device measures
    // the link to carry its frames at>, "queueDelayMs": <the round trip's rise over the path's
    // least>, "senderQueueBytes": <bytes the device holds unsent>} (the last three 0 from a device
    // that does not report them).
    virtual void onPlayInfo(const char* infoJson);

    // The connection changed state. reason: 0, or for StateReconnecting the cause: -1 connect
    // failure, timeout or hang-up; -2 the device stopped reading what the client sends (nothing
    // taken for 5 s, or more unsent than the library holds for it); a close reason the device sent
    // (1 going away, 2 replaced, 3 unexpected message); 0x100 + a wire decode error when the device
    // sent bytes that break the protocol (the library then closes with that reason); 0x200 + the
    // device's refusal reason.
    virtual void onConnectionStateChanged(int state, int reason);

    // The device refused the login (reason: 1 version mismatch, 2 unknown device, 3 bad or expired
    // session, 4 busy, 5 bad hello, others possible; message: the device's text, may be empty).
    // Called once per refused attempt, before onConnectionStateChanged(StateReconnecting, 0x200 +
    // reason). The library keeps trying with the same values and back-off; a client that holds
    // a session the device no longer accepts applies for a new one and starts a new session.
    virtual void onLoginRefused(int reason, const char* message);

    // The device's clipboard changed to this text (valid UTF-8 of size bytes, not zero-terminated; a
    // copy on the phone). The default logs only its size: clipboard text may be a secret.
    virtual void onClipboardText(const char* utf8, size_t size);
    // Automatic quality moved to another table row (1-based row of setVideoLevels) of width x height.
    virtual void onVideoLevelChanged(int row, int width, int height);
};
