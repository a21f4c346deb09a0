#pragma once

#include <QDateTime>
#include <QFileDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;
class StreamController;
class VideoView;

// The device window's screenshot (the function bar's capture button). A click takes the picture
// shown at that moment at the stream's own size, then asks where to save it, proposing
// "Screenshot <date> <time>.jpg" in the Pictures folder; the dialog adds the suffix before it asks
// about replacing an existing file, so nothing is replaced without the user's yes. A toast on the
// window names the file written or says that it failed.
//
// Created and owned by the device window (Qt parent); does not own the view or the controller.
// GUI thread; the dialog is window-modal and answers through a signal, without an event loop of
// its own.
class ScreenCapture : public QObject
{
    Q_OBJECT

public:
    ScreenCapture(QWidget* window, VideoView* view, StreamController* controller, QObject* parent);

    // "Screenshot 2027-01-04 00.27.35.jpg" for that local time (the word in the user's language).
    static QString proposedName(const QDateTime& when);
    // proposedName() in the Pictures folder, or in the home folder when there is no Pictures folder.
    static QString proposedPath(const QDateTime& when);
    // Opens the save dialog (window-modal to parent's window, deleted when done) proposing
    // proposedPath(now); `chosen` gets the path to write, empty when cancelled. A name typed
    // without a suffix gets ".jpg" (the first filter); should a dialog of the system hand one back
    // without it, a path that exists is never returned: " (2)", " (3)" ... goes before the suffix.
    static QFileDialog* askSavePath(QWidget* parent, std::function<void(const QString&)> chosen);
    // `frame` (the view's full-size frame, turned like the view) brought to the stream's size,
    // given in the portrait orientation; a frame of that size or an invalid stream size is kept.
    static QImage atStreamSize(const QImage& frame, const QSize& stream);

    // Writes `picture` to path in the format its suffix names and shows the toast. False when
    // there is no picture or the file cannot be written.
    bool save(const QImage& picture, const QString& path);
    // The open save dialog, or null.
    QFileDialog* dialog() const { return m_dialog; }

public slots:
    // The capture button: takes the current picture and opens the save dialog; without a picture
    // a toast says so.
    void start();

private:
    QWidget* m_window;
    QPointer<VideoView> m_view;
    QPointer<StreamController> m_controller;
    QPointer<QFileDialog> m_dialog;
};
