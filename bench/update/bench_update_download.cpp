// The update dialog against a real kavio-devcloud over loopback that serves a 50 MB installer signed
// with the build's development key: time from startUpdate to the ready state (latest.yml, its
// signature, the download streamed to disk and the SHA-512 of the whole file), and the process's
// peak resident memory during the run against its resident memory before it. Three runs, each into
// an empty pending folder.

#include "support/devcloudprocess.h"
#include "update/kaupdatedialog.h"
#include "update/pendinginstaller.h"

#include "benchreport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Decimal megabytes, as in the printed size and rate; the memory rows use MiB, where this
// installer is about 47.7.
constexpr qint64 kInstallerBytes = 50 * 1000 * 1000;
constexpr int kRuns = 3;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const char* field)
{
    // Returns -1 when the file cannot be opened or no line starts with the field. Callers pass the
    // colon too, so a longer field name with the same start cannot match.
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // A line such as "VmRSS:   51200 kB" becomes "51200 kB" after the colon, and its first
            // word gives 51200.
            return line.mid(line.indexOf(':') + 1).simplified().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// Starts the peak (VmHWM) over at the current resident size.
void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) {
        // Without this the high-water mark would cover the whole life of the process, and a later
        // run would report the peak of an earlier one.
        file.write("5");
    }
}

// Takes the values by copy, so sorting leaves the caller's order alone. The list must not be
// empty; with three values the median is index 1.
void printRow(const char* name, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s %10.1f %10.1f %10.1f %s\n", name, values.front(), values[values.size() / 2],
                values.back(), unit);
}

} // namespace

int main(int argc, char* argv[])
{
    benchreport::warnIfBusy("bench_update_download");
    QTemporaryDir home;
    if (!home.isValid()) {
        return 1;
    }
    // The pending folder lives in this temporary home, never in the user's.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);

    const QString installer = home.filePath(QStringLiteral("Kavio_Setup_bench.sh"));
    {
        // The inner scope closes the file, and so flushes it, before the cloud is started with its
        // path.
        QFile file(installer);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        // The counter moves in whole 1 MiB blocks and qMin trims the last write: 47 full blocks
        // make 49,283,072 bytes, and the 48th adds the remaining 716,928.
        for (qint64 written = 0; written < kInstallerBytes; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block.constData(), qMin<qint64>(block.size(), kInstallerBytes - written));
        }
    }
    DevCloudProcess cloud;
    if (!cloud.start(QString(), {QStringLiteral("--signing-key"), QStringLiteral(KAVIO_BENCH_SIGNING_KEY),
                                 QStringLiteral("--release-installer"), installer})) {
        std::fprintf(stderr, "bench_update_download: %s\n", qPrintable(cloud.errorString()));
        return 1;
    }
    // Asked once; every run hands the same path and file list to its dialog.
    const QJsonObject release =
        cloud.call("GET", QStringLiteral("/apiv1/app/release")).value("data").toObject();

    std::vector<double> seconds;
    std::vector<double> rates;
    std::vector<double> peaks;
    std::vector<double> rises;
    for (int run = 0; run < kRuns; ++run) {
        QDir(PendingInstaller::pendingDir()).removeRecursively();
        auto* dialog = new KaUpdateDialog();
        dialog->show();
        // Reset only after the dialog is shown, so building its widgets counts towards the
        // baseline and not towards the rise.
        resetPeak();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        dialog->startUpdate(release.value("update_path").toString(), release.value("file_info").toArray());
        // Waiting this way keeps the event loop turning, which the dialog needs to make progress.
        // The run fails if it is still downloading after five minutes or stops in a state other
        // than Ready.
        if (!QTest::qWaitFor([dialog] { return dialog->state() != KaUpdateDialog::State::Downloading; },
                             300000) ||
            dialog->state() != KaUpdateDialog::State::Ready) {
            std::fprintf(stderr, "bench_update_download: run %d ended without an installer: %s\n", run + 1,
                         qPrintable(dialog->failureText()));
            return 1;
        }
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        const qint64 peak = statusKiB("VmHWM:");
        seconds.push_back(elapsed);
        rates.push_back(double(kInstallerBytes) / 1e6 / elapsed);
        peaks.push_back(double(peak) / 1024.0);
        // A peak 2048 KiB above the baseline is recorded as 2.0 MiB.
        rises.push_back(double(peak - before) / 1024.0);
        delete dialog;
    }
    std::printf("update download of a %lld MB installer from kavio-devcloud over loopback, %d runs\n",
                kInstallerBytes / 1000 / 1000, kRuns);
    std::printf("%-34s %10s %10s %10s\n", "", "min", "median", "max");
    printRow("time to ready (fetch+verify)", seconds, "s");
    printRow("throughput", rates, "MB/s");
    printRow("peak resident memory", peaks, "MiB");
    printRow("peak rise over the start of a run", rises, "MiB");
    // Holding the whole installer in memory would add about 47.7 MiB and miss the 25 MiB limit. A
    // miss is only printed; the exit code stays 0.
    std::printf("goal: the installer streams to disk, the rise stays far below its 50 MB: %s\n",
                *std::max_element(rises.begin(), rises.end()) < 25.0 ? "met" : "MISSED");
    // printRow sorted its own copies, so the median index and back() below need these sorted here.
    std::sort(seconds.begin(), seconds.end());
    std::sort(rises.begin(), rises.end());
    benchreport::figure("update.time_to_ready.median", seconds[seconds.size() / 2], "s", "-");
    benchreport::figure("update.memory_rise.max", rises.back(), "MiB", "<25", 1);
    benchreport::warnIfBusy("bench_update_download");
    return 0;
}
