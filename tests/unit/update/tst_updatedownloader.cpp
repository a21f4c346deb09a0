#include "releaseserver.h"
#include "support/releasesigner.h"
#include "update/pendinginstaller.h"
#include "update/updatedownloader.h"
#include "update/updatehistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString kName = QStringLiteral("Kavio_Setup_1.3.0.sh");
// This client's version in every run: 1.3.0 is newer.
const QString kCurrent = QStringLiteral("1.2.0");

QJsonArray fileInfo(const QString& name = kName)
{
    return QJsonArray{QJsonObject{{"file_name", name}}};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `dir`, relative to it.
QStringList filesBelow(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(dir).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

} // namespace

class TestUpdateDownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadsAndVerifies();
    void keptInstaller_data();
    void keptInstaller();
    void refusals_data();
    void refusals();
    void resumesWithRange_data();
    void resumesWithRange();
    void destroyedDuringDownloadLeavesNoInstaller();

private:
    UpdateDownloader* start(const QString& path, const QJsonArray& files = fileInfo());
    static bool settled(UpdateDownloader* downloader)
    {
        return downloader->state() != UpdateDownloader::State::Downloading;
    }

    std::unique_ptr<ReleaseServer> m_server;
    std::unique_ptr<UpdateDownloader> m_downloader;
    QString m_pending;
    QString m_appData;
};

void TestUpdateDownloader::init()
{
    m_appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_pending = PendingInstaller::pendingDir();
    QDir(m_appData).removeRecursively();
    QVERIFY(QDir().mkpath(m_pending));
    m_server = std::make_unique<ReleaseServer>();
    QVERIFY(m_server->listen());
    QVERIFY2(ReleaseSigner::developmentKey().isValid(), "KAVIO_DEV_SIGNING_KEY names no key");
}

void TestUpdateDownloader::cleanup()
{
    m_downloader.reset();
    m_server.reset();
}

UpdateDownloader* TestUpdateDownloader::start(const QString& path, const QJsonArray& files)
{
    m_downloader = std::make_unique<UpdateDownloader>();
    m_downloader->setCurrentVersion(kCurrent);
    m_downloader->start(path, files);
    return m_downloader.get();
}

void TestUpdateDownloader::downloadsAndVerifies()
{
    const QByteArray installer = ReleaseServer::installerBytes();
    m_server->publish(kName, installer, ReleaseSigner::developmentKey());
    ReleaseServer::File slow{200, installer};
    slow.dripChunk = 32 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), slow);

    UpdateDownloader* downloader = start(m_server->url("/rel"));
    QSignalSpy progress(downloader, &UpdateDownloader::progressChanged);
    QTRY_VERIFY_WITH_TIMEOUT(settled(downloader), 20000);
    QCOMPARE(downloader->state(), UpdateDownloader::State::Ready);
    QCOMPARE(downloader->releaseVersion(), QStringLiteral("1.3.0"));
    QCOMPARE(readFile(downloader->packagePath()), installer);
    QVERIFY(!QFile::exists(downloader->tempPath()));
    QVERIFY2(progress.count() > 2, "no progress was reported during the download");
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(installer.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(installer.size()));
    // Only the release files were asked for, the installer after its signed description.
    QStringList paths;
    for (const ReleaseServer::Request& request : m_server->requests()) {
        paths << QString::fromUtf8(request.path);
    }
    QCOMPARE(paths, (QStringList{"/rel/latest.yml", "/rel/latest.yml.sig", "/rel/" + kName}));
    // What the main window starts passes the check just before the start.
    QVERIFY(PendingInstaller::verify(downloader->packagePath(), ReleaseSigner::developmentKey().publicKey(),
                                     kCurrent));
}

void TestUpdateDownloader::keptInstaller_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("matching digest: kept, nothing downloaded") << true;
    QTest::newRow("other digest: every installer deleted, downloaded") << false;
}

void TestUpdateDownloader::keptInstaller()
{
    QFETCH(bool, matching);
    const QByteArray installer = ReleaseServer::installerBytes(4096);
    m_server->publish(kName, installer, ReleaseSigner::developmentKey());
    QVERIFY(writeFile(m_pending + "/" + kName, matching ? installer : QByteArray("an older download")));
    QVERIFY(writeFile(m_pending + "/Kavio_Setup_1.2.0.sh", "older"));
    QVERIFY(writeFile(m_pending + "/notes.txt", "kept"));

    UpdateDownloader* downloader = start(m_server->url("/rel"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(downloader), 20000);
    QCOMPARE(downloader->state(), UpdateDownloader::State::Ready);
    QCOMPARE(readFile(m_pending + "/" + kName), installer);
    QCOMPARE(QFile::exists(m_pending + "/Kavio_Setup_1.2.0.sh"), matching);
    QVERIFY(QFile::exists(m_pending + "/notes.txt"));
    QCOMPARE(m_server->installerAsked(), !matching);
}

void TestUpdateDownloader::refusals_data()
{
    using Failure = UpdateDownloader::Failure;
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("installerAsked");
    QTest::newRow("unsigned") << "unsigned" << Failure::Unverified << false;
    QTest::newRow("wrongly signed") << "garbage signature" << Failure::Unverified << false;
    QTest::newRow("signed by another key, which the host publishes")
        << "other key" << Failure::Unverified << false;
    QTest::newRow("edited after signing") << "edited" << Failure::Unverified << false;
    QTest::newRow("traversal file name") << "traversal" << Failure::Unverified << false;
    QTest::newRow("backslash traversal file name") << "backslash" << Failure::Unverified << false;
    QTest::newRow("absolute file name") << "absolute" << Failure::Unverified << false;
    QTest::newRow("non-https remote update path") << "remote http" << Failure::Unverified << false;
    QTest::newRow("file update path") << "file path" << Failure::Unverified << false;
    QTest::newRow("oversized latest.yml") << "big yml" << Failure::Unverified << false;
    QTest::newRow("latest.yml without sha512") << "no sha512" << Failure::Unverified << false;
    QTest::newRow("validly signed older version") << "older" << Failure::NotNewer << false;
    QTest::newRow("validly signed same version") << "same" << Failure::NotNewer << false;
    QTest::newRow("older than a version installed before") << "replay" << Failure::NotNewer << false;
    QTest::newRow("malformed signed version") << "malformed version" << Failure::Unverified << false;
    // The signature is checked first: an old version without one is unverified, not "not newer".
    QTest::newRow("unsigned older version") << "unsigned older" << Failure::Unverified << false;
    QTest::newRow("installer larger than stated") << "big installer" << Failure::Unverified << true;
    QTest::newRow("digest mismatch") << "digest" << Failure::Unverified << true;
    QTest::newRow("installer not found") << "missing" << Failure::Unfetched << true;
}

void TestUpdateDownloader::refusals()
{
    QFETCH(QString, fault);
    QFETCH(UpdateDownloader::Failure, failure);
    QFETCH(bool, installerAsked);
    const ReleaseSigner trusted = ReleaseSigner::developmentKey();
    const QByteArray installer = ReleaseServer::installerBytes(8192);
    QString path = m_server->url("/rel");
    QString name = kName;
    m_server->publish(kName, installer, trusted);
    const QByteArray yml = ReleaseSigner::describe(kName, installer);

    if (fault == "unsigned") {
        m_server->setFile("/rel/latest.yml.sig", {404, "not found"});
    } else if (fault == "garbage signature") {
        m_server->setFile("/rel/latest.yml.sig", {200, QByteArray(88, 'A') + '\n'});
    } else if (fault == "other key") {
        // A host that signs with its own key, and may even publish it, is not trusted.
        const ReleaseSigner other = ReleaseSigner::generated();
        m_server->setFile("/rel/latest.yml.sig", {200, other.sign(yml)});
        m_server->setFile("/rel/signing.pub", {200, other.publicKey().toBase64()});
    } else if (fault == "edited") {
        QByteArray edited = yml;
        edited.replace(ReleaseSigner::digest(installer), ReleaseSigner::digest("evil"));
        m_server->setFile("/rel/latest.yml", {200, edited});
    } else if (fault == "traversal" || fault == "backslash" || fault == "absolute") {
        name = fault == "traversal"   ? QStringLiteral("Kavio_Setup_../../../../evil.sh")
               : fault == "backslash" ? QStringLiteral("Kavio_Setup_..\\..\\evil.sh")
                                      : m_appData + QStringLiteral("/Kavio_Setup_evil.sh");
        m_server->publish(name, installer, trusted);
    } else if (fault == "remote http") {
        path = QStringLiteral("http://releases.example.com/rel");
    } else if (fault == "file path") {
        path = QUrl::fromLocalFile(m_appData).toString();
    } else if (fault == "big yml") {
        QByteArray big = yml + "notes: |\n";
        while (big.size() <= 64 * 1024) {
            big += "  padding padding padding padding padding padding padding padding\n";
        }
        m_server->setFile("/rel/latest.yml", {200, big});
        m_server->setFile("/rel/latest.yml.sig", {200, trusted.sign(big)});
    } else if (fault == "no sha512") {
        const QByteArray bare = "version: 1.3.0\npath: " + kName.toUtf8() + "\n";
        m_server->setFile("/rel/latest.yml", {200, bare});
        m_server->setFile("/rel/latest.yml.sig", {200, trusted.sign(bare)});
    } else if (fault == "older" || fault == "unsigned older") {
        m_server->publish(kName, installer, trusted, "0.0.1");
        if (fault == "unsigned older") {
            m_server->setFile("/rel/latest.yml.sig", {404, "not found"});
        }
    } else if (fault == "same") {
        m_server->publish(kName, installer, trusted, kCurrent.toUtf8());
    } else if (fault == "replay") {
        QVERIFY(UpdateHistory::recordInstalled(QStringLiteral("1.4.0")));
    } else if (fault == "malformed version") {
        m_server->publish(kName, installer, trusted, "1.3.0-beta");
    } else if (fault == "big installer") {
        // Signed for 8 KiB, served with 1 MiB.
        m_server->setFile("/rel/" + kName.toUtf8(), {200, ReleaseServer::installerBytes(1024 * 1024)});
    } else if (fault == "digest") {
        QByteArray other = installer;
        other[100] = 'X';
        m_server->setFile("/rel/" + kName.toUtf8(), {200, other});
    } else if (fault == "missing") {
        m_server->setFile("/rel/" + kName.toUtf8(), {404, "not found"});
    }
    const QStringList before = filesBelow(m_appData);

    UpdateDownloader* downloader = start(path, fileInfo(name));
    QTRY_VERIFY_WITH_TIMEOUT(settled(downloader), 20000);
    QCOMPARE(downloader->state(), UpdateDownloader::State::Failed);
    QCOMPARE(downloader->failure(), failure);
    QVERIFY(!downloader->failureReason().isEmpty());

    // Nothing ready, no installer kept, nothing written outside the pending folder.
    QVERIFY(!QFile::exists(m_pending + "/" + kName));
    for (const QString& file : filesBelow(m_appData)) {
        QVERIFY2(before.contains(file) || file.startsWith(QLatin1String("pending/")), qPrintable(file));
        QVERIFY2(!file.endsWith(QLatin1String(".sh")), qPrintable(file));
    }
    QCOMPARE(m_server->installerAsked(), installerAsked);

    // A retry runs again and ends the same way; the process lives on.
    const int requests = m_server->requests().size();
    downloader->retry();
    QTRY_VERIFY_WITH_TIMEOUT(settled(downloader), 20000);
    QCOMPARE(downloader->state(), UpdateDownloader::State::Failed);
    QCOMPARE(downloader->failure(), failure);
    QCOMPARE(m_server->requests().size() > requests, requests > 0);
}

void TestUpdateDownloader::resumesWithRange_data()
{
    QTest::addColumn<bool>("serverRanges");
    QTest::newRow("206 with the rest") << true;
    QTest::newRow("server ignores the range: 200 with the whole file") << false;
}

void TestUpdateDownloader::resumesWithRange()
{
    QFETCH(bool, serverRanges);
    const QByteArray installer = ReleaseServer::installerBytes();
    m_server->publish(kName, installer, ReleaseSigner::developmentKey());
    ReleaseServer::File cut{200, installer};
    cut.cutAfter = 100 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), cut);

    UpdateDownloader* downloader = start(m_server->url("/rel"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(downloader), 20000);
    QCOMPARE(downloader->state(), UpdateDownloader::State::Failed);
    QCOMPARE(downloader->failure(), UpdateDownloader::Failure::Unfetched);
    QCOMPARE(QFileInfo(downloader->tempPath()).size(), qint64(100 * 1024));
    QVERIFY(!QFile::exists(downloader->packagePath()));

    ReleaseServer::File whole{200, installer};
    whole.ranges = serverRanges;
    m_server->setFile("/rel/" + kName.toUtf8(), whole);
    downloader->retry();
    QTRY_VERIFY_WITH_TIMEOUT(settled(downloader), 20000);
    QCOMPARE(downloader->state(), UpdateDownloader::State::Ready);
    QCOMPARE(readFile(downloader->packagePath()), installer);
    QCOMPARE(m_server->requests().last().range, QByteArray("bytes=102400-"));
}

void TestUpdateDownloader::destroyedDuringDownloadLeavesNoInstaller()
{
    const QByteArray installer = ReleaseServer::installerBytes(2 * 1024 * 1024);
    m_server->publish(kName, installer, ReleaseSigner::developmentKey());
    ReleaseServer::File slow{200, installer};
    slow.dripChunk = 16 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), slow);

    UpdateDownloader* downloader = start(m_server->url("/rel"));
    QTRY_VERIFY_WITH_TIMEOUT(downloader->received() > 100 * 1024, 20000);
    const QString package = downloader->packagePath();
    const QString part = downloader->tempPath();
    m_downloader.reset();
    QVERIFY(!QFile::exists(package));
    // The part file stays for the next run to resume; it never bears the installer's name.
    QVERIFY(QFileInfo(part).size() < installer.size());
    QVERIFY(!PendingInstaller::verify(part, ReleaseSigner::developmentKey().publicKey(), kCurrent));
}

QTEST_GUILESS_MAIN(TestUpdateDownloader)

#include "tst_updatedownloader.moc"
