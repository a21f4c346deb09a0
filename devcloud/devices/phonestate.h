#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// Everything a virtual phone shows, as plain values: VirtualPhone writes it, PhoneRenderer paints it.
// Screen positions are in the coordinates of the shown UI: 720 x 1280 in portrait, 1280 x 720 in
// landscape; touch pointers are kept in portrait device pixels as they arrive on the wire.
struct PhoneState
{
    enum class App
    {
        Home,
        Draw,
        Notes,
        Camera,
        Game,
        Settings,
        Files
    };

    // What fills the screen: the apps (Still), or busy content animated at BusyScene::kFps in their
    // place (a developer setting for streams that load the encoder and the link).
    enum class Content
    {
        Still,
        Game,
        Video
    };

    // Figures of the running stream, shown in the status bar and on the settings page.
    struct StreamFigures
    {
        int width = 0;
        int height = 0;
        int fps = 0;
        int bitrateKbps = 0;
        int connections = 0;
        qint64 framesSent = 0;
        qint64 keyFrames = 0;
        qint64 videoBytes = 0;
        bool streaming = false;
    };

    // A file stored in the device's downloads, as the files app lists it.
    struct Download
    {
        QString name;
        qint64 size = 0;
    };

    QString label;
    QString padCode;
    QString clock; // "hh:mm"
    App app = App::Home;
    Content content = Content::Still;
    int contentTick = 0; // frames of busy content shown so far
    bool landscape = false;

    QVector<QPoint> pointers;         // pressed pointers, portrait device pixels, wire order
    QVector<QVector<QPoint>> strokes; // drawing app, UI coordinates; only the last ones may still grow
    int strokesDropped = 0;           // strokes removed from the front so far (oldest first), for caches

    QString text;       // notes app: typed text
    QString clipboard;  // the phone's clipboard: what the notes app's copy button copied last
    QStringList keyLog; // notes app: the latest received key events, newest last
    int keyEventCount = 0;

    bool cameraOn = false; // the device asked the PC for its camera
    QImage picture;        // the last JPEG picture received, decoded
    QSize pictureSize;     // its size before any scaling
    int pictureCount = 0;
    int pictureErrors = 0; // pictures that did not decode

    bool joystickActive = false; // game: left-half finger
    QPoint joystickCentre;
    QPoint joystickKnob;
    int gameButtonsDown = 0;              // game: bit per on-screen button held (PhoneLayout::gameButton)
    QVector<int> gameButtonPresses{0, 0}; // game: presses of each button so far
    bool lookActive = false;              // game: right-half finger
    QPoint lookPoint;
    QPoint lookCentre;

    QVector<Download> downloads; // files app: the stored downloads, newest first

    int volume = 8; // 0..15
    bool volumeVisible = false;
    bool menuVisible = false;

    StreamFigures stream;
};
