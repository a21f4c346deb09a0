#pragma once

#include "swplay/filetransfer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class FileProgressPanel;
class QMimeData;
class QWidget;
class StreamController;
class VideoView;

// Sends files dropped on the device window's video into the phone's downloads. Local regular
// files only; several go one after another. Each file goes through the session's file lane
// (StreamController::sendFile: the streaming library reads it on its network thread, behind input
// and video, more slowly while the user gives input), with a progress strip over the bottom of the video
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
    bool isSending() const { return m_sending; }
    // Whether the session's connection is logged in, as the last state change said; drops wait for it.
    bool isConnected() const { return m_connected; }
    FileProgressPanel* panel() const { return m_panel; }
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
    void startNext();
    // The library's callbacks, posted to the GUI thread; those of an earlier transfer are ignored.
    void onProgress(int transferId, qint64 sent, qint64 size);
    void onDone(int transferId, const swplay::FileResult& result);
    void onConnectionStateChanged(int state);
    // Ends the transfer under way (and, with dropQueue, the waiting files) and tells the user.
    void finish(bool stored, const QString& message, bool dropQueue = false);
    void notify(const QString& message);
    QString refusalText(swplay::FileRefusal reason, const QString& detail) const;

    QWidget* m_window;
    VideoView* m_view;
    QPointer<StreamController> m_controller;
    FileProgressPanel* m_panel; // Qt child of the view
    QStringList m_queue;
    bool m_sending = false;
    QString m_name;
    int m_transferId = 0;
    bool m_connected = false; // the session's connection is logged in
    QString m_lastMessage;
};
