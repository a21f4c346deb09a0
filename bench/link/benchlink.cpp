// bench_link: the stream over emulated real links. A simulated device in a child process shows the
// still home screen or the busy game scene; the streaming library's session (as the client's stream
// controller starts it, automatic quality) reaches it through the link emulator (tools/linkemu) on
// the profiles below. Each sample is one touch press: from sendTouchEvent() to the publication of
// the first frame whose pixel under the press shows the device's touch marker. Rates are the
// library's play information (video kbit/s received, each second).

#include "benchdeviceserver.h"
#include "benchreport.h"
#include "benchsession.h"
#include "linkemuprocess.h"

#include "swplay/swdatasourcelistener.h"
#include "swplay/swruntime.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = ProbeDisplay::Clock;

double msSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

struct Event
{
    int atMs;
    std::string command;
};

struct Profile
{
    std::string name;
    std::string title;
    int rttMs;
    std::vector<std::string> arguments;
    int durationMs;
    std::vector<Event> events;
};

struct Press
{
    double atMs;      // sent, since the start of the profile
    double latencyMs; // < 0: not seen within the wait
};

struct Info
{
    double atMs; // since the start of the profile
    int kbps;
    int rttMs;
    Clock::time_point at;
};

// Keeps the play information with its arrival time.
class InfoListener : public SWDataSourceListener
{
public:
    void onSensorRequest(int, int, int, int) override {}
    void onSensorRequest(int, int) override {}
    void onConnectionStateChanged(int, int) override {}
    void onVideoLevelChanged(int, int, int) override {}
    void onPlayInfo(const char* json) override
    {
        Info info{0, number(json, "\"bitrateKbps\": "), number(json, "\"delayTime\": "), Clock::now()};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_infos.push_back(info);
    }
    std::vector<Info> infos()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_infos;
    }

private:
    static int number(const char* json, const char* key)
    {
        const char* at = std::strstr(json, key);
        return at ? std::atoi(at + std::strlen(key)) : 0;
    }
    std::mutex m_mutex;
    std::vector<Info> m_infos;
};

struct Result
{
    std::vector<Press> presses;
    std::vector<Info> infos;
    std::vector<double> frameMs; // publication times of frames
};

void pressPoint(int i, int* x, int* y)
{
    *x = 90 + (i * 97) % 540;
    *y = 700 + (i * 53) % 420;
}

bool runProfile(const Profile& profile, int devicePort, const QString& content, BenchDeviceServer& server,
                Result* result)
{
    server.setContent(0, content);
    // Loopback goes to the device's port directly, without the emulator's relay.
    LinkEmuProcess link;
    const std::string emulator = QCoreApplication::applicationDirPath().toStdString() + "/../bin/linkemu";
    const bool direct = profile.arguments.empty();
    if (!direct && !link.start(emulator, devicePort, profile.arguments))
        return false;
    // Settle: the session starts before the clock of the profile, so that its first second of
    // login and key frame is not measured.
    InfoListener listener;
    BenchSession session("127.0.0.1", direct ? devicePort : link.port(),
                         BenchDeviceServer::padCode(0).toStdString(), BenchSession::Mode::Interactive,
                         nullptr, &listener);
    for (int i = 0; i < 200 && session.display().frames() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (session.display().frames() == 0) {
        std::fprintf(stderr, "bench_link: no video through the link (%s)\n", profile.name.c_str());
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Clock::time_point start = Clock::now();
    const size_t infosBefore = listener.infos().size();

    std::atomic<bool> done{false};
    std::thread events([&] {
        for (const Event& event : profile.events) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(event.atMs));
            link.command(event.command);
        }
    });
    std::mutex framesMutex;
    std::thread frames([&] {
        int seen = session.display().frames();
        while (!done) {
            const int now = session.display().frames();
            if (now != seen) {
                seen = now;
                std::lock_guard<std::mutex> lock(framesMutex);
                result->frameMs.push_back(msSince(start, Clock::now()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; msSince(start, Clock::now()) < profile.durationMs; ++i) {
        int x = 0;
        int y = 0;
        pressPoint(i, &x, &y);
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(250);
        session.display().arm(x, y, true);
        const Clock::time_point sent = Clock::now();
        session.touch(0, x, y);
        const auto shown = session.display().wait(1500);
        result->presses.push_back({msSince(start, sent), shown ? msSince(sent, *shown) : -1.0});
        session.display().arm(x, y, false);
        session.release();
        session.display().wait(1500);
        std::this_thread::sleep_until(next);
    }
    done = true;
    frames.join();
    events.join();
    const std::vector<Info> infos = listener.infos();
    result->infos.assign(infos.begin() + long(infosBefore), infos.end());
    for (Info& info : result->infos)
        info.atMs = msSince(start, info.at);
    return true;
}

std::vector<double> latencies(const Result& r, double fromMs, double toMs, int* misses = nullptr)
{
    std::vector<double> values;
    for (const Press& p : r.presses) {
        if (p.atMs < fromMs || p.atMs >= toMs)
            continue;
        if (p.latencyMs < 0) {
            if (misses)
                ++*misses;
            values.push_back(1500.0);
        } else {
            values.push_back(p.latencyMs);
        }
    }
    return values;
}

double meanRate(const Result& r, double fromMs, double toMs)
{
    double sum = 0;
    int n = 0;
    for (const Info& info : r.infos) {
        if (info.atMs >= fromMs && info.atMs < toMs) {
            sum += info.kbps;
            ++n;
        }
    }
    return n > 0 ? sum / n : 0;
}

double firstFrameAfter(const Result& r, double atMs)
{
    for (double t : r.frameMs) {
        if (t >= atMs)
            return t - atMs;
    }
    return -1;
}

void figure(const std::string& name, double value, const std::string& unit, const std::string& goal)
{
    benchreport::figure("link." + name, value, unit, goal, 1);
}

std::string goal(const char* op, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%.0f", op, value);
    return text;
}

void report(const Profile& profile, const std::string& content, const Result& r)
{
    const std::string key = profile.name + "." + content;
    const double rtt = profile.rttMs;
    const double end = profile.durationMs;
    std::printf("  %s, %s screen: %zu presses\n", profile.title.c_str(), content.c_str(), r.presses.size());
    if (std::getenv("KAVIO_BENCH_LINK_TRACE")) {
        for (const Press& p : r.presses)
            std::printf("    press at %7.0f ms: %6.1f ms\n", p.atMs, p.latencyMs);
        for (const Info& info : r.infos)
            std::printf("    info at %7.0f ms: %d kbit/s, round trip %d ms\n", info.atMs, info.kbps,
                        info.rttMs);
    }
    if (profile.name == "loopback" || profile.name == "fast" || profile.name == "jitter") {
        int misses = 0;
        const std::vector<double> all = latencies(r, 0, end, &misses);
        const double slack50 = profile.name == "jitter" ? 15 : 8;
        const double slack99 = profile.name == "jitter" ? 60 : 20;
        figure(key + ".p50", benchreport::percentile(all, 0.5), "ms", goal("<=", rtt + slack50));
        figure(key + ".p99", benchreport::percentile(all, 0.99), "ms", goal("<=", rtt + slack99));
        figure(key + ".missed", misses, "presses", "0");
        figure(key + ".rate", meanRate(r, end / 2, end), "kbit/s", "-");
        if (profile.name == "jitter")
            figure(key + ".rate_of_link", 100.0 * meanRate(r, end / 2, end) / 8000.0, "%", "50..85");
    } else if (profile.name == "drop") {
        // 20 Mbit/s, 2 from 6 s, 20 again from 14 s.
        figure(key + ".rate_before", meanRate(r, 3000, 6000), "kbit/s", "-");
        figure(key + ".worst_after_drop", benchreport::percentile(latencies(r, 6000, 14000), 1), "ms",
               goal("<=", rtt + 400));
        figure(key + ".worst_from_1.5s_after_drop", benchreport::percentile(latencies(r, 7500, 14000), 1),
               "ms", goal("<=", rtt + 50));
        figure(key + ".rate_at_2M", meanRate(r, 9000, 14000), "kbit/s", "<=2000");
        figure(key + ".rate_10s_after_recovery_of_before",
               100.0 * meanRate(r, 22000, 24500) / std::max(1.0, meanRate(r, 3000, 6000)), "%", ">=80");
    } else if (profile.name == "bulk") {
        // 20 Mbit/s; a download from 4 s to 14 s through a 250 KB (100 ms) queue.
        figure(key + ".rate_before", meanRate(r, 1000, 4000), "kbit/s", "-");
        figure(key + ".rate_during_download", meanRate(r, 6000, 14000), "kbit/s",
               ">=5530"); // a third of the link is more than the level's 6144
        figure(key + ".p50_during_download", benchreport::percentile(latencies(r, 5000, 14000), 0.5), "ms",
               goal("<=", rtt + 100 + 30));
        figure(key + ".worst_from_1s_after_download", benchreport::percentile(latencies(r, 15000, end), 1),
               "ms", goal("<=", rtt + 20));
        figure(key + ".rate_10s_after_download_of_before",
               100.0 * meanRate(r, 21000, end) / std::max(1.0, meanRate(r, 1000, 4000)), "%", ">=80");
    } else if (profile.name == "cut") {
        // Silent for 5 s from 3 s; reset at 12 s.
        figure(key + ".silent_first_picture_after_return", firstFrameAfter(r, 8000), "ms", "<=300");
        figure(key + ".reset_first_picture_after", firstFrameAfter(r, 12000), "ms", "<=300");
    }
}
} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (BenchDeviceServer::serveIfAsked(argc, argv, &exitCode))
        return exitCode;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchreport::warnIfBusy("bench_link");
    QTemporaryDir logDir;
    SWRuntime::getInstance()->init(0, logDir.path().toUtf8().constData());
    BenchDeviceServer server;
    if (!server.start(QCoreApplication::applicationFilePath(), 1))
        return 1;

    const std::vector<Profile> profiles = {
        {"loopback", "loopback (no emulator)", 0, {}, 10000, {}},
        {"fast", "30 ms, 50/10 Mbit/s", 30, {"--rtt", "30", "--down", "50000", "--up", "10000"}, 12000, {}},
        {"jitter",
         "70 ms, 10 ms jitter, 8/2 Mbit/s, stalls",
         70,
         {"--rtt", "70", "--jitter", "10", "--down", "8000", "--up", "2000", "--queue-down", "100000",
          "--stall-every", "4000", "--stall", "150"},
         20000,
         {}},
        {"drop",
         "30 ms, 20 -> 2 -> 20 Mbit/s",
         30,
         {"--rtt", "30", "--down", "20000", "--up", "10000", "--queue-down", "100000"},
         25000,
         {{6000, "rate down 2000"}, {14000, "rate down 20000"}}},
        {"bulk",
         "30 ms, 20/10 Mbit/s, a download through a 100 ms queue",
         30,
         {"--rtt", "30", "--down", "20000", "--up", "10000", "--queue-down", "250000"},
         25000,
         {{4000, "bulk on"}, {14000, "bulk off"}}},
        {"cut",
         "30 ms, 50/10 Mbit/s, silent for 5 s, then reset",
         30,
         {"--rtt", "30", "--down", "50000", "--up", "10000"},
         16000,
         {{3000, "cut silent 5000"}, {12000, "cut reset"}}},
    };
    const char* only = std::getenv("KAVIO_BENCH_LINK_PROFILE");
    std::printf("bench_link: press to painted and the stream's rate over emulated links\n");
    for (const Profile& profile : profiles) {
        if (only && profile.name != only)
            continue;
        const bool still = profile.name == "loopback" || profile.name == "fast" || profile.name == "jitter";
        for (const char* content : {"game", "still"}) {
            if (!still && std::strcmp(content, "still") == 0)
                continue;
            Result result;
            if (!runProfile(profile, server.port(), QString::fromLatin1(content), server, &result))
                return 1;
            report(profile, content, result);
        }
    }
    benchreport::warnIfBusy("bench_link");
    return 0;
}
