/*
 * Answers the probe through Qt 5's static device queries, whose list sizes become the counts, and
 * names both plug-in folders as path fragments.
 */
#include "multimediaprobe.h"

#include <QAudioDeviceInfo>
#include <QCameraInfo>

MediaBackends probeMediaBackends()
{
    MediaBackends backends;
    backends.audioOutputs = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).size();
    backends.cameras = QCameraInfo::availableCameras().size();
    backends.audioFolders = QStringList{QStringLiteral("/plugins/audio/")};
    backends.cameraFolders = QStringList{QStringLiteral("/plugins/mediaservice/")};
    return backends;
}
