#include "deviceframestages.h"

#include "devices/encodeworker.h"
#include "devices/h264encoder.h"
#include "devices/phonerenderer.h"
#include "devices/phonestate.h"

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
    PhoneState state;
    state.label = QStringLiteral("Bench 0");
    state.clock = QStringLiteral("12:00");
    PhoneRenderer renderer;
    H264Encoder encoder;
    if (!encoder.open(720, 1280, 4096, 25))
        return result;
    std::vector<H264Encoder::Packet> packets;
    QImage frame = renderer.render(state, QRect(0, 0, 720, 1280));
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
        const QPoint point(90 + (i * 97) % 540, 960 + (i * 53) % 180);
        const QRect damage = PhoneRenderer::touchMarkerRect(point);
        for (bool press : {true, false}) {
            state.pointers = press ? QVector<QPoint>{point} : QVector<QPoint>{};
            frame = QImage(); // the pool's buffer is free again, as once the encoder let go of it
            QElapsedTimer timer;
            timer.start();
            frame = renderer.render(state, damage);
            const double renderMs = elapsedMs(timer);
            packets.clear();
            timer.restart();
            encoder.encode(frame, damage, false, packets);
            const double encodeMs = elapsedMs(timer);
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
