/*
 * Puts each text the controller reports from the device on the PC's clipboard, and on the mouse
 * selection where there is one. One slot does the work and remembers the last text, to skip
 * repeats.
 */
#include "session/deviceclipboard.h"

#include "session/sessionlogging.h"
#include "session/streamcontroller.h"

#include <QClipboard>
#include <QGuiApplication>

DeviceClipboard::DeviceClipboard(StreamController* controller, QObject* parent) : QObject(parent)
{
    connect(controller, &StreamController::sigClipboardText, this, &DeviceClipboard::onDeviceText);
}

void DeviceClipboard::onDeviceText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only what this process put there is compared: reading another program's clipboard would wait
    // for that program.
    if (clipboard->ownsClipboard() && text == m_lastText) {
        qCInfo(lcSession) << "device clipboard of" << text.size() << "characters is on the PC's already";
        return;
    }
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(text, QClipboard::Selection);
    }
    m_lastText = text;
    ++m_taken;
    qCInfo(lcSession) << "device clipboard of" << text.size() << "characters put on the PC's clipboard";
}
