#pragma once

#include <QStringList>

// What the toolkit's Qt Multimedia reports once it has loaded its back-ends: Qt 5 and Qt 6 name
// their device lists and back-end folders differently (multimediaprobe_qt5.cpp, _qt6.cpp).
struct MediaBackends
{
    int audioOutputs = 0;
    int cameras = 0;
    // Folders of plug-ins that must have been loaded, each with what it serves: audio, camera.
    QStringList audioFolders;
    QStringList cameraFolders;
};

// Lists the audio outputs and cameras, which loads the back-ends. After the QCoreApplication.
MediaBackends probeMediaBackends();
