#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class DropHighlight;
class FileProgressPanel;
class QMimeData;
class QTimer;
class QWidget;
class StreamController;
class VideoView;

// Sends files dropped on the device window's video into the phone's downloads; while files are
// dragged over the video a DropHighlight says where they would go. Local regular
// files only; several go one after another. Each file is read in pieces on the GUI thread as the
// session's file lane has room (polled while a transfer runs, so at most the lane's bound is held
// in memory; more slowly while the user gives input), with a progress strip over the bottom of the video
// (FileProgressPanel: name, percent, cancel) and a toast at the end: sent, or why not (the device's reason, a
// device that takes no files, a lost stream). A lost stream ends the transfer under way and drops the waiting
// files; the device keeps nothing of an unfinished file. GUI thread; created and owned by the
// device window.
class FileSendControl : public QObject
{
    Q_OBJECT

public:
    FileSendControl(QWidget* window, VideoView* view, StreamController* controller);
    ~FileSendControl() override;

    // Queues files; the first starts at once unless one is under way. Paths that are not local
    // regular files are skipped with a toast.
    void sendFiles(const QStringList& paths);
    // Gives up the file under way (the device drops it) and the waiting ones.
    void cancel();
    bool isSending() const { return m_phase != Phase::Idle; }
    // Whether the session's connection is logged in, as the last state change said; drops wait for it.
    bool isConnected() const { return m_connected; }
    FileProgressPanel* panel() const { return m_panel; }
    // Shown over the video while files are dragged over it.
    DropHighlight* dropHighlight() const { return m_highlight; }
    // The text of the latest toast, for tests.
    QString lastMessage() const { return m_lastMessage; }

    // The local regular files among a drag's URLs.
    static QStringList localFiles(const QMimeData* mime);

signals:
    // A transfer ended: stored on the phone, or not (message: what the toast said).
    void transferEnded(bool stored, const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase
    {
        Idle,
        Beginning, // the begin waits for room in the lane
        Sending,   // pieces go out as the lane has room
        Ending     // the end was sent; waiting for the device's answer
    };

    void startNext();
    void pump();
    void onFileAnswer(int transferId, int status, int reason, const QString& message);
    void onConnectionStateChanged(int state);
    // Ends the transfer under way (and, with dropQueue, the waiting files) and tells the user.
    void finish(bool stored, const QString& message, bool dropQueue = false);
    void notify(const QString& message);
    QString refusalText(int reason, const QString& detail) const;

    QWidget* m_window;
    VideoView* m_view;
    QPointer<StreamController> m_controller;
    FileProgressPanel* m_panel; // Qt child of the view
    DropHighlight* m_highlight; // Qt child of the view
    QTimer* m_pump;             // Qt child
    QStringList m_queue;
    Phase m_phase = Phase::Idle;
    QFile m_file;
    QByteArray m_buffer;
    QString m_name;
    qint64 m_size = 0;
    qint64 m_sent = 0;
    int m_transferId = 0;
    bool m_connected = false;  // the session's connection is logged in
    QElapsedTimer m_lastInput; // since the user's latest touch, text or key
    QString m_lastMessage;
};
