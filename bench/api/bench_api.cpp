// bench_api: how many requests per second kavio-devcloud answers, one after the other over one
// keep-alive connection from loopback: the signed-in device list (12 records with local times)
// and the release announcement. Three runs each; prints min/median/max.

#include "benchreport.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/rawhttp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRequests = 3000;
// main prints runs[0], runs[1] and runs[2] as min, median and max, which holds only for three
// runs; another count needs other indexes there.
constexpr int kRuns = 3;

// Requests per second for kRequests sequential requests; negative on failure.
double requestsPerSecond(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000)) {
        return -1;
    }
    QByteArray buffer;
    RawHttp::Reply reply;
    QElapsedTimer timer;
    // Started only once the connection stands, so connecting is not part of the measured time.
    timer.start();
    for (int i = 0; i < kRequests; ++i) {
        socket.write(request);
        // A single failed read or a status other than 200 gives up the whole run, so a rate never
        // covers fewer than kRequests answers.
        if (!RawHttp::readReply(socket, buffer, &reply, 10000) || reply.status != 200) {
            return -1;
        }
    }
    // elapsed() counts whole milliseconds, and the floor of 1 keeps the divisor above zero. 3000
    // requests in 1500 ms give 3000 * 1000 / 1500 = 2000 per second.
    return kRequests * 1000.0 / double(qMax<qint64>(1, timer.elapsed()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    DevCloudProcess cloud;
    const cloudsignin::Session session = cloudsignin::start(cloud, cloudsignin::Client::Untouched);
    if (!session.ok()) {
        std::fprintf(stderr, "bench_api: %s\n", qPrintable(session.error));
        return 1;
    }
    benchreport::warnIfBusy("bench_api");
    // The request bytes are built once here, after sign-in has supplied the token, so building
    // them costs no measured time.
    const struct
    {
        const char* name;
        const char* figure;
        QByteArray request;
    } cases[] = {
        {"device list", "api_device_list_requests_per_s",
         RawHttp::request("GET", "/api/apiv1/device/deviceList", {},
                          "access-token: " + session.accessToken.toUtf8() + "\r\n")},
        {"release announcement", "api_release_requests_per_s",
         RawHttp::request("GET", "/api/apiv1/app/release")},
    };
    for (const auto& c : cases) {
        std::vector<double> runs;
        for (int i = 0; i < kRuns; ++i) {
            runs.push_back(requestsPerSecond(cloud.apiPort(), c.request));
        }
        std::sort(runs.begin(), runs.end());
        // The ascending sort puts a failed run's -1 first, so this one test covers all runs: 2000,
        // -1, 2100 becomes -1, 2000, 2100.
        if (runs.front() < 0) {
            std::fprintf(stderr, "bench_api: %s requests failed\n", c.name);
            return 1;
        }
        std::printf("%-22s requests/s  min %.0f  median %.0f  max %.0f  (%d sequential requests per run)\n",
                    c.name, runs[0], runs[1], runs[2], kRequests);
        benchreport::figure(c.figure, runs[1], "1/s", "-", 0);
    }
    return 0;
}
