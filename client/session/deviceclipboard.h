#pragma once

#include <QObject>
#include <QString>

class StreamController;

// Puts the clipboard text a session's device sends (a copy on the phone) on the PC's clipboard, and
// on the selection where the system has one, so that a middle click pastes it as well. Text this
// object put on the clipboard, which still holds it, is not put there again, so one text from the
// phone sets the clipboard at most once. Nothing here sends the PC's clipboard back: pasting stays the
// explicit Ctrl+V, which types the text into the phone's focused field and leaves the phone's clipboard as it
// is, so the two clipboards cannot chase each other. The text itself is never logged; it may be a secret.
// Owned by the window whose controller it follows (Qt child); GUI thread.
class DeviceClipboard : public QObject
{
    Q_OBJECT

public:
    DeviceClipboard(StreamController* controller, QObject* parent);

    // How many device texts were put on the PC's clipboard so far.
    int taken() const { return m_taken; }

private:
    void onDeviceText(const QString& text);

    QString m_lastText; // the last text put on the clipboard
    int m_taken = 0;
};
