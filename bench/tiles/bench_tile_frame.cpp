// bench_tile_frame: the client's work for one picture of one session, on one thread and without the
// network, so that it can be counted exactly: decode one access unit with the library's decoder,
// present it to a real VideoView on a real window, and run the event loop until the view has
// painted it (conversion to the view's size, paint, flush to the window system). For a tile (a
// 144 x 218 stream on a 150 x 210 view, and on the 177 x 295 of a group page's tile) and an
// interactive view (720 x 1280 on 405 x 720).
//
// Prints the CPU time per picture. For instruction counts independent of the machine's load, run
// it under callgrind with collection limited to the measured loop:
//     xvfb-run -a valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*runPictures*'
//         build/bench/bench_tile_frame tile
// (one command line), with "tile", "group_tile" or "interactive" as the argument to run that case
// alone; divide the total by the pictures it reports.

#include "h264decoder.h"
#include "h264testencoder.h"
#include "testpattern.h"

#include "benchreport.h"

#include "session/videoview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Stream = std::vector<std::vector<uint8_t>>;

struct Case
{
    const char* name;
    int streamWidth;
    int streamHeight;
    int fps;
    int kbps;
    int viewWidth;
    int viewHeight;
    int pictures;
};

// Phone-UI-like pictures in which a small part changes from one picture to the next, as on a tile
// that follows mirrored input.
Stream makeStream(const Case& c)
{
    swtesting::H264TestEncoder encoder(c.streamWidth, c.streamHeight, c.fps, c.kbps);
    swtesting::TestPattern picture(c.streamWidth, c.streamHeight);
    Stream stream;
    for (int i = 0; encoder.valid() && i < c.pictures; ++i) {
        picture.fillUi(i);
        stream.push_back(encoder.encode(picture, i == 0));
    }
    return stream;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The measured loop: every access unit decoded, presented, and painted before the next. Returns
// the pictures painted. Not inlined, so that callgrind can find it by name.
[[gnu::noinline]] int runPictures(const Stream& stream, VideoView& view, const PaintCounter& counter)
{
    swplay::H264Decoder decoder;
    int painted = 0;
    for (const std::vector<uint8_t>& unit : stream) {
        if (decoder.decode(unit.data(), unit.size()) != swplay::H264Decoder::Result::Frame) {
            continue;
        }
        const int before = counter.paints;
        view.presentPicture(decoder.frame());
        QElapsedTimer waited;
        waited.start();
        while (counter.paints == before && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        painted += counter.paints > before ? 1 : 0;
    }
    return painted;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchreport::warnIfBusy("bench_tile_frame");
    // The tile of bench_tiles, a tile of the group window's page at its first size, a device view.
    const Case cases[] = {{"tile", 144, 218, 5, 256, 150, 210, 300},
                          {"group_tile", 144, 218, 5, 256, 177, 295, 300},
                          {"interactive", 720, 1280, 25, 4096, 405, 720, 100}};
    // An argument names the one case to run.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("bench_tile_frame: one picture decoded, presented and painted on one thread\n");
    for (const Case& c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name)) {
            continue;
        }
        const Stream stream = makeStream(c);
        if (stream.empty()) {
            std::fprintf(stderr, "bench_tile_frame: no libx264 encoder\n");
            return 1;
        }
        QWidget window;
        VideoView* view = new VideoView(&window);
        view->setViewMode(c.viewWidth < 200 ? 2 : 1);
        view->setDstFormat(-1, 720, 1280, 0);
        view->setFixedSize(c.viewWidth, c.viewHeight);
        window.setFixedSize(c.viewWidth, c.viewHeight);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "bench_tile_frame: the window did not show\n");
            return 1;
        }
        PaintCounter counter;
        view->installEventFilter(&counter);
        const double cpuStart = benchreport::cpuSeconds();
        const int painted = runPictures(stream, *view, counter);
        const double cpu = benchreport::cpuSeconds() - cpuStart;
        view->removeEventFilter(&counter);
        const double usPerPicture = painted > 0 ? cpu / painted * 1e6 : 0;
        std::printf("  %-11s %4dx%-4d on %3dx%-3d: %d of %d pictures painted, %.1f us CPU per picture\n",
                    c.name, c.streamWidth, c.streamHeight, c.viewWidth, c.viewHeight, painted,
                    int(stream.size()), usPerPicture);
        benchreport::figure(std::string("tile_frame.") + c.name + ".cpu_per_picture", usPerPicture, "us", "-",
                            1);
    }
    return 0;
}
