// multimediaprobe: asks Qt Multimedia for its audio outputs and cameras, which loads its audio and
// camera back-ends, and says which back-end files it loaded. check-package.sh runs it in the clean
// root beside the installed client, on the Qt and plug-ins the package's dependencies brought in.
// Exit status 0 when an audio back-end and a camera back-end were loaded, else 1.

#include "multimediaprobe.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

// Captures Qt's plug-in messages (QT_DEBUG_PLUGINS=1) to find the libraries it loaded.
QStringList g_loaded;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Qt 5 writes "loaded library <path>", Qt 6 "\"<path>\" loaded library".
    if (message.startsWith(QLatin1String("loaded library ")) ||
        message.endsWith(QLatin1String("\" loaded library"))) {
        g_loaded << message;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Whether a library was loaded from each of the folders (true for none).
bool loadedFromEach(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const bool found = std::any_of(g_loaded.cbegin(), g_loaded.cend(), [&folder](const QString& library) {
            return library.contains(folder);
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_DEBUG_PLUGINS", "1");
    qInstallMessageHandler(collect);
    QCoreApplication app(argc, argv);
    const MediaBackends backends = probeMediaBackends();
    const bool audio = loadedFromEach(backends.audioFolders);
    const bool camera = loadedFromEach(backends.cameraFolders);
    std::printf("audio back-end %s (%d outputs), camera back-end %s (%d cameras)\n",
                audio ? "loaded" : "MISSING", backends.audioOutputs, camera ? "loaded" : "MISSING",
                backends.cameras);
    return audio && camera ? 0 : 1;
}
