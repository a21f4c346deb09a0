#include "multimediaprobe.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

// Qt 6 plays sound through PulseAudio inside its Multimedia library, which the linker already
// checks; cameras go through the media plug-in.
MediaBackends probeMediaBackends()
{
    MediaBackends backends;
    backends.audioOutputs = QMediaDevices::audioOutputs().size();
    backends.cameras = QMediaDevices::videoInputs().size();
    backends.cameraFolders = QStringList{QStringLiteral("/plugins/multimedia/")};
    return backends;
}
