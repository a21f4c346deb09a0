// Camera forwarding throughput: the device's camera app asks for the camera, and the client sends
// the 1280 x 720 test picture (KAVIO_CAMERA=test, set here) through the real capture timer, the JPEG
// worker and the stream controller to the simulated device of a kavio-devcloud process on loopback.
// Counts the pictures the device received and decoded per second, and the CPU this client process
// spent meanwhile (capture, encoding and sending; the session runs without video so that decoding
// adds nothing), as a share of one core.

#include "session/multimediamgr.h"
#include "session/streamcontroller.h"
#include "support/apiclient.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"

#include "benchreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kMeasureMs = 10000;
const QString kServiceId = QStringLiteral("100003");

int validPictures(const QJsonArray& events)
{
    int count = 0;
    for (const QJsonValue& value : events) {
        const QJsonObject event = value.toObject();
        count += event.value(QStringLiteral("type")).toString() == QLatin1String("picture") &&
                         event.value(QStringLiteral("valid")).toBool() &&
                         event.value(QStringLiteral("width")).toInt() == 1280
                     ? 1
                     : 0;
    }
    return count;
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench_camera: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("KAVIO_CAMERA", "test");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    DevCloudProcess cloud;
    const cloudsignin::Session session = cloudsignin::start(cloud, cloudsignin::Client::Untouched);
    if (!session.ok()) {
        return fail(qPrintable(session.error));
    }
    ApiClient api(cloud.baseUrl());
    api.setToken(session.accessToken);
    const ApiClient::AppliedDevice applied = api.applyDevice(kServiceId);
    StreamingData data;
    data.padCode = applied.padCode;
    data.sessionId = applied.sessionId;
    data.userId = applied.userId;
    data.controlIp = applied.controlIp;
    data.controlPort = applied.controlPort;
    if (data.padCode.isEmpty()) {
        return fail("device_apply failed");
    }

    DevDevice device(cloud.baseUrl(), data.padCode);
    StreamController controller;
    controller.startSession(data, Standby);
    if (!QTest::qWaitFor([&] { return device.stats().value(QStringLiteral("connections")).toInt() == 1; },
                         30000)) {
        return fail("the session did not connect");
    }
    device.camera(true);
    if (!QTest::qWaitFor([&] { return validPictures(device.events()) > 0; }, 30000)) {
        return fail("no picture arrived");
    }
    QTest::qWait(1000);
    device.clearEvents();
    const double cpuStart = benchreport::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(kMeasureMs);
    const double wall = double(clock.elapsed()) / 1000.0;
    const double cpu = benchreport::cpuSeconds() - cpuStart;
    const int pictures = validPictures(device.events());
    device.camera(false);
    controller.stopSession();

    std::printf(
        "bench_camera: the test picture (1280 x 720) from the capture timer to the device, over %.1f s\n",
        wall);
    std::printf("| figure                                       | value      | goal      |\n");
    std::printf("|----------------------------------------------|------------|-----------|\n");
    std::printf("| pictures delivered and decoded per second    | %7.2f /s | 10 /s     |\n", pictures / wall);
    std::printf("| client CPU (capture, encode, send)           | %7.2f %%  | < 10 %%    |\n",
                100.0 * cpu / wall);
    benchreport::figure("camera.pictures_per_s", pictures / wall, "/s", ">=10");
    benchreport::figure("camera.client_cpu", 100.0 * cpu / wall, "%", "<10");
    benchreport::warnIfBusy("bench_camera");
    return 0;
}
