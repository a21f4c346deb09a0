#pragma once

#include "session/streamingdata.h"
#include "widgets/eventapi.h"

#include <QPair>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class DeviceSession;
class QLabel;
class QPushButton;
class StreamController;
class VideoView;

// One controlled device of a group window: its own low-rate stream, its name and billing mode on
// top, its connection status and remaining rental time at the bottom, and four actions on hover.
// A tile takes no direct input; mirrored input arrives through its input slots.
//
// A view of its DeviceSession (a tile's: the low-rate stream, no sound, no clipboard), which it
// owns as a Qt child. GUI thread only: the batch worker hands mirrored input to session(), never to
// the widget.
class SubController : public QWidget
{
    Q_OBJECT

public:
    // Initial size until the page sets one.
    static constexpr int kInitialWidth = 172;
    static constexpr int kInitialHeight = 282;
    // Play-information reports (about one a second) in a row without a decoded frame before the tile
    // says so. A phone whose screen does not change sends no frames; its status-bar clock changes
    // once a minute, so only a longer silence means the picture is stuck.
    static constexpr int kStaleReports = 90;

    // What the status line says about the tile's stream.
    enum class Status
    {
        Connecting,
        Connected,
        Reconnecting,
        NoPicture,
        Unavailable
    };

    explicit SubController(QWidget* parent = nullptr);
    ~SubController() override;

    // Shows the texts and (re)starts the tile's stream with `data`. A record without connection
    // values (the device was missing from the apply reply) shows "Could not connect" and starts none.
    void setStreamingData(const StreamingData& data);
    // setStreamingData with the record the tile holds.
    void restartStream();
    // A tile on a page not shown or scrolled out of view asks its device for no pictures (as
    // standby does) and holds no decoder; shown again, it asks for its tile stream back, which
    // starts with a key frame.
    // Kept across stream restarts. GUI thread.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    StreamingData streamingData() const { return m_data; }
    QString serviceId() const { return m_data.serviceId; }
    QString aliasName() const { return m_data.aliasName; }
    Status status() const { return m_status; }

    // "%1d %2h %3min %4s" (in the user's language) from now to `expireTime` (truncating; negative
    // parts in the past; all zero for an invalid date-time).
    static QString remainingTimeText(const QDateTime& expireTime);
    static QString remainingTimeText(const QDateTime& expireTime, const QDateTime& now);
    // The service's billing mode code ("month", "week", ...) as the user's language names it; an
    // unknown code as it came.
    static QString payModeText(const QString& payMode);
    // Device pixels of a mirrored touch (DeviceSession::touchPoint).
    static QPoint touchPoint(int action, float percentX, float percentY, const QSize& screen);

    StreamController* streamController() const;
    DeviceSession* session() const { return m_session; }
    VideoView* videoView() const;
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QWidget* hoverPanel() const { return m_hoverPanel; }

public slots:
    // Mirrored input, forwarded to the session: fractions of the master's portrait screen; action 0
    // press, 2 move, 1 release.
    void onSubControlTouchEvent(int action, float percentX, float percentY);
    void onInputEvent(QString text);
    void onFunctionBtnClicked(int keyType);
    void onKeyPressEvent(int keyType);
    void onKeyReleaseEvent(int keyType);
    // GUI thread: the page's tile size.
    void onResizeSubController(QSize size);

signals:
    void setAsMainController();
    void restartController();
    void removeController(bool slient);
    void openSingleController();

protected:
    void enterEvent(EnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A language change sets the actions and the status lines again in the new language.
    void changeEvent(QEvent* event) override;

private:
    void buildHoverPanel();
    void setStatus(Status status);
    // The status and remaining-time lines, each kept to one line of the tile's width.
    void showStatusText();
    void onConnectionState(int state);
    void onPlayInfo(const QString& info);
    // text: untranslated (QT_TR_NOOP).
    QPushButton* addAction(const char* text);

    QWidget* m_hoverPanel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPointer<VideoView> m_view;
    DeviceSession* const m_session; // Qt child
    StreamingData m_data;
    Status m_status = Status::Connecting;
    QVector<QPair<QPushButton*, const char*>> m_actions; // hover actions, untranslated texts
    QString m_statusText;
    int m_reportsWithoutFrames = 0;
    bool m_paused = false;
};
