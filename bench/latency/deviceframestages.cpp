/*
 * Each touch goes through the same chain: the phone's signals build a damage region, the renderer
 * repaints that region, and the encoder receives its bounding rectangle. Before the loop, a full
 * frame and a run of refinements bring the encoder to the state of a still screen, so the first
 * press is not charged for start-up work.
 */
#include "deviceframestages.h"

#include "devices/encodeworker.h"
#include "devices/h264encoder.h"
#include "devices/phonerenderer.h"
#include "devices/virtualphone.h"

#include <QElapsedTimer>

namespace {
double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

DeviceFrameStages::Result DeviceFrameStages::measure(int presses)
{
    Result result;
    VirtualPhone phone(QStringLiteral("BENCH-0"), QStringLiteral("Bench 0"));
    PhoneRenderer renderer;
    H264Encoder encoder;
    // If the encoder does not open, the three vectors come back empty.
    if (!encoder.open(720, 1280, 4096, 25))
        return result;
    // The damage the device derives from the phone's signals (SimulatedDevice).
    QRegion damage;
    QVector<QPoint> shown;
    // A general change replaces the region with the whole screen, while a pointer change only adds
    // to it.
    QObject::connect(&phone, &VirtualPhone::changed, [&] { damage = QRect(0, 0, 720, 1280); });
    // Markers of the last rendered frame count as well as the current ones: after a release the
    // old marker's area has to be repainted, or it would stay in the picture.
    QObject::connect(&phone, &VirtualPhone::pointersChanged, [&] {
        for (const QPoint& p : shown + phone.state().pointers)
            damage |= PhoneRenderer::touchMarkerRect(p);
    });
    std::vector<H264Encoder::Packet> packets;
    // The latest frame stays held while the next one is rendered, as the device keeps its screen.
    QImage frame = renderer.render(phone.state(), QRect(0, 0, 720, 1280));
    encoder.encode(frame, frame.rect(), true, packets);
    // The device refines a still screen until there is little left to improve (EncodeWorker).
    const int refined = qMax(EncodeWorker::kRefinedBytes, (720 / 16) * (1280 / 16) / 8);
    for (int i = 0; i < EncodeWorker::kMaxRefinements; ++i) {
        packets.clear();
        encoder.encodeAgain(packets);
        if (packets.empty() || packets.front().data.size() <= refined)
            break;
    }
    for (int i = 0; i < presses; ++i) {
        // Press 0 lands on (90, 960) and press 6 on (132, 1098); x stays within 90 to 629 and y
        // within 960 to 1139.
        const QPoint point(90 + (i * 97) % 540, 960 + (i * 53) % 180);
        for (bool press : {true, false}) {
            // Emptied before the touch, so that it holds only what this touch's signals mark.
            damage = QRegion();
            phone.touch(press ? VirtualPhone::TouchDown : VirtualPhone::TouchUp,
                        {press ? point : QPoint(-1, -1)});
            QElapsedTimer timer;
            timer.start();
            frame = renderer.render(phone.state(), damage);
            const double renderMs = elapsedMs(timer);
            // Set after the render, so the next touch still finds the markers visible in this
            // frame.
            shown = phone.state().pointers;
            packets.clear();
            timer.restart();
            encoder.encode(frame, damage.boundingRect(), false, packets);
            const double encodeMs = elapsedMs(timer);
            // The release is rendered and encoded all the same, so the next press starts from a
            // frame without the old marker.
            if (!press)
                continue;
            double bytes = 0;
            for (const H264Encoder::Packet& packet : packets)
                bytes += packet.data.size();
            result.renderMs.push_back(renderMs);
            result.encodeMs.push_back(encodeMs);
            result.bytes.push_back(bytes);
        }
    }
    return result;
}
