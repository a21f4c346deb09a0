// multimediaprobe: asks Qt Multimedia for its audio outputs and cameras, which loads its audio and
// camera back-ends, and says which back-end files it loaded. check-package.sh runs it in the clean
// root beside the installed client, on the Qt and plug-ins the package's dependencies brought in.
// Exit status 0 when an audio back-end and a camera back-end were loaded, else 1.

#include <QAudioDeviceInfo>
#include <QCameraInfo>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Captures Qt's plug-in messages (QT_DEBUG_PLUGINS=1) to find the libraries it loaded.
QStringList g_loaded;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("loaded library "))) {
        g_loaded << message.mid(15);
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool anyUnder(const char* folder)
{
    for (const QString& library : qAsConst(g_loaded)) {
        if (library.contains(QLatin1String(folder))) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_DEBUG_PLUGINS", "1");
    qInstallMessageHandler(collect);
    QCoreApplication app(argc, argv);
    const int outputs = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).size();
    const int cameras = QCameraInfo::availableCameras().size();
    const bool audio = anyUnder("/plugins/audio/");
    const bool camera = anyUnder("/plugins/mediaservice/");
    std::printf("audio back-end %s (%d outputs), camera back-end %s (%d cameras)\n",
                audio ? "loaded" : "MISSING", outputs, camera ? "loaded" : "MISSING", cameras);
    return audio && camera ? 0 : 1;
}
