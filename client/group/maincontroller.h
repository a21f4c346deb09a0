#pragma once

#include "session/streamingdata.h"
#include "widgets/screenorientation.h"

#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class DeviceClipboard;
class DeviceSession;
class DeviceSound;
class MacroControl;
class MenuButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class StreamController;
class SubController;
class VideoView;

// The left-hand part of a group window: the master device streamed at full level, its name above
// the video and a narrow function bar beside it (with the group's sound: the master's). Input on
// the master goes to the master's own stream here; the group window mirrors it to the tiles. GUI
// thread. A view of its DeviceSession (the master's: interactive stream, sound, clipboard), which
// it owns with the VideoView as Qt children.
class MainController : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBarWidth = 35;
    static constexpr int kNameBarHeight = 36;
    // Height / width of the video in landscape.
    static constexpr double kLandscapeRatio = 0.568;

    explicit MainController(QWidget* parent = nullptr);

    // Shows the name and (re)starts the master's stream with `data` (an interactive session). A
    // record without connection values shows that the device could not connect and starts none.
    void setStreamingData(const StreamingData& data);
    // setStreamingData with the held record.
    void restartStream();
    // Swaps roles with `tile`: the tile streams the former master, this view the tile's device.
    void setAsMaster(SubController* tile);
    // Committed text to the master's device.
    void pasteText(const QString& text);
    QString serviceId() const { return streamingData().serviceId; }
    const StreamingData& streamingData() const;
    DeviceSession* session() const { return m_session; }
    VideoView* videoView() const;
    StreamController* streamController() const;
    DeviceClipboard* deviceClipboard() const;
    QLabel* nameLabel() const { return m_nameLabel; }
    // The master's sound and its button on the function bar.
    DeviceSound* sound() const;
    ScreenOrientation orientation() const { return m_orientation; }
    // The master's macros (record and play buttons on the bar); the group window mirrors a replay
    // to the members.
    MacroControl* macros() const { return m_macros; }

    // Video area of a view of `viewSize` in `orientation`.
    static QSize videoSizeFor(const QSize& viewSize, ScreenOrientation orientation);

signals:
    void functionBtnClicked(int keyType);
    void restartBtnClicked();

public slots:
    void onKeyPressEvent(int keyType);
    void onKeyReleaseEvent(int keyType);
    void onScreenRotation(ScreenOrientation orientation);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A language change sets the function bar's tips again in the new language.
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildFunctionBar();
    void updateVideoSize();

    DeviceSession* const m_session; // Qt child
    QPointer<VideoView> m_view;
    QVBoxLayout* m_outerLayout = nullptr;
    QHBoxLayout* m_innerLayout = nullptr;
    QLabel* m_nameLabel = nullptr;
    MenuButton* m_soundButton = nullptr;             // on the function bar
    QVector<QPair<MenuButton*, const char*>> m_tips; // the bar's buttons and their untranslated tips
    MenuButton* m_macroRecordButton = nullptr;
    MenuButton* m_macroPlayButton = nullptr;
    MacroControl* m_macros = nullptr; // Qt child
    ScreenOrientation m_orientation = Portrait;
};
