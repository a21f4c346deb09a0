/*
 * Drives the update dialog end to end against a loopback HTTP server: a test publishes a signed
 * latest.yml and an installer, starts the dialog, waits until it leaves the Downloading state and
 * then checks the state, the files on disk and the requests the server recorded. The init slot
 * must run first, because it empties the application data folder and builds the server that
 * publish fills. A test makes its fault or slow transfer by setting single server files again
 * after publish. The progress test is the exception: it hands numbers straight to the dialog and
 * uses no release files.
 */
#include "releaseserver.h"
#include "support/releasesigner.h"
#include "update/kaupdatedialog.h"
#include "update/pendinginstaller.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString kName = QStringLiteral("Kavio_Setup_1.3.0.sh");

// Joins the numbers 0, 1, 2 and so on, each with a space, and cuts the result to `size`: 5 gives
// "0 1 2". The content changes along its length, so a block that is dropped, doubled or written at
// the wrong offset makes a comparison fail, which a constant fill could hide. Equal sizes give
// equal bytes.
QByteArray installerBytes(int size = 300 * 1024)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; bytes.size() < size; ++i) {
        bytes += QByteArray::number(i) + ' ';
    }
    bytes.truncate(size);
    return bytes;
}

QJsonArray fileInfo(const QString& name = kName)
{
    return QJsonArray{QJsonObject{{"file_name", name}}};
}

// True only when the whole content was taken. The folder must exist already, since opening a file
// creates no directories. The file is closed on return, so the dialog can read it at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so comparing it with an installer fails instead of
// needing its own check.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `dir`, relative to it.
QStringList filesBelow(const QString& dir)
{
    QStringList files;
    // Hidden and system entries are listed too, so a stray dot file does not escape the check for
    // unexpected files.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(dir).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

} // namespace

class TestKaUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadsVerifiesAndOffers_data();
    void downloadsVerifiesAndOffers();
    void keptInstaller_data();
    void keptInstaller();
    void refusals_data();
    void refusals();
    void resumesWithRange_data();
    void resumesWithRange();
    void closingDuringDownloadLeavesNoInstaller();
    void progressRows_data();
    void progressRows();

private:
    // Publishes `installer` as `name` below /rel with a latest.yml signed by `signer`.
    void publish(const QByteArray& installer, const ReleaseSigner& signer, const QString& name = kName);
    KaUpdateDialog* start(const QString& path, const QJsonArray& files = fileInfo());
    // Failure counts as settled too, so a wait ends at once instead of running into its time
    // limit. The caller must still check which state was reached.
    static bool settled(KaUpdateDialog* dialog)
    {
        return dialog->state() != KaUpdateDialog::State::Downloading;
    }

    std::unique_ptr<ReleaseServer> m_server;
    // Turns null when the dialog is destroyed, also when it deletes itself after closing. The
    // tests wait on that, and it keeps cleanup from deleting the dialog twice.
    QPointer<KaUpdateDialog> m_dialog;
    QString m_pending;
    QString m_appData;
};

void TestKaUpdateDialog::init()
{
    m_appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_pending = PendingInstaller::pendingDir();
    // The removal comes before mkpath because the pending folder lies below the application data
    // folder. Without it, an installer or part file from an earlier test could be picked up as a
    // kept or resumable download.
    QDir(m_appData).removeRecursively();
    QVERIFY(QDir().mkpath(m_pending));
    m_server = std::make_unique<ReleaseServer>();
    QVERIFY(m_server->listen());
    // A missing key stops the test here with a clear message, rather than later as a signature
    // that the dialog refuses.
    QVERIFY2(ReleaseSigner::developmentKey().isValid(), "KAVIO_DEV_SIGNING_KEY names no key");
}

// Also runs after a failed check, which leaves the test function early with the dialog still open.
// The dialog goes before the server, so it never sees its connections dropped by the server's end.
// Deleting a null pointer does nothing.
void TestKaUpdateDialog::cleanup()
{
    delete m_dialog.data();
    m_server.reset();
}

void TestKaUpdateDialog::publish(const QByteArray& installer, const ReleaseSigner& signer,
                                 const QString& name)
{
    // The description is built from the installer's name and bytes, and the signature covers
    // exactly these description bytes. A test that replaces latest.yml must therefore sign the new
    // text as well, unless the broken signature is the point.
    const QByteArray yml = ReleaseSigner::describe(name, installer);
    m_server->setFile("/rel/latest.yml", {200, yml});
    m_server->setFile("/rel/latest.yml.sig", {200, signer.sign(yml)});
    ReleaseServer::File file{200, installer};
    file.ranges = true;
    m_server->setFile("/rel/" + name.toUtf8(), file);
}

// The dialog has no parent, so m_dialog is what cleanup deletes it through. The returned raw
// pointer dangles once the dialog has deleted itself; tests copy the paths they need before they
// close or confirm it.
KaUpdateDialog* TestKaUpdateDialog::start(const QString& path, const QJsonArray& files)
{
    m_dialog = new KaUpdateDialog();
    m_dialog->show();
    m_dialog->startUpdate(path, files);
    return m_dialog;
}

void TestKaUpdateDialog::downloadsVerifiesAndOffers_data()
{
    QTest::addColumn<bool>("atExit");
    QTest::newRow("install now (default)") << false;
    QTest::newRow("install at exit") << true;
}

void TestKaUpdateDialog::downloadsVerifiesAndOffers()
{
    QFETCH(bool, atExit);
    const QByteArray installer = installerBytes();
    publish(installer, ReleaseSigner::developmentKey());
    // 300 KiB in chunks of 32 KiB makes ten chunks, one per 10 ms, so the download lasts long
    // enough for the bar to be seen moving. Each full chunk adds more than 10 %.
    ReleaseServer::File slow{200, installer};
    slow.dripChunk = 32 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), slow);

    KaUpdateDialog* dialog = start(m_server->url("/rel"));
    // Also ends when the dialog settles early, so that the next check reports a bar that never
    // moved instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->progressValue() > 5 || settled(dialog), 20000);
    QVERIFY2(dialog->progressValue() > 5, "the bar did not move during the download");
    QVERIFY(dialog->progressText().contains(QLatin1String("/s")));
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Ready);
    QCOMPARE(readFile(dialog->packagePath()), installer);
    // Once the package is offered, the part file may no longer lie beside it.
    QVERIFY(!QFile::exists(dialog->tempPath()));
    // The release files were asked for, none with a token-free path outside /rel.
    for (const ReleaseServer::Request& request : m_server->requests()) {
        QVERIFY(request.path.startsWith("/rel/"));
    }

    // The spy must exist before the click, because it records only signals sent after it was
    // connected.
    QSignalSpy install(dialog, &KaUpdateDialog::sigInstallNewVersionApp);
    if (atExit) {
        // The test takes the second radio button in child order as the one for installing at exit.
        // The other row touches no button and so checks the default.
        dialog->findChildren<QRadioButton*>().at(1)->click();
    }
    // Copied now, because confirming makes the dialog delete itself and the path is needed
    // afterwards.
    const QString package = dialog->packagePath();
    dialog->onConfirmBtnClicked();
    QCOMPARE(install.count(), 1);
    QCOMPARE(install.at(0).at(0).toString(), package);
    QCOMPARE(install.at(0).at(1).toBool(), atExit);
    QTRY_VERIFY(!m_dialog);
    // What the main window starts passes the check just before the start.
    QVERIFY(PendingInstaller::verify(package, ReleaseSigner::developmentKey().publicKey()));
}

void TestKaUpdateDialog::keptInstaller_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("matching digest: kept, nothing downloaded") << true;
    QTest::newRow("other digest: every installer deleted, downloaded") << false;
}

void TestKaUpdateDialog::keptInstaller()
{
    QFETCH(bool, matching);
    const QByteArray installer = installerBytes(4096);
    publish(installer, ReleaseSigner::developmentKey());
    // The file already bears the published name in both rows; only its content, and so its digest,
    // decides whether it is kept.
    QVERIFY(writeFile(m_pending + "/" + kName, matching ? installer : QByteArray("an older download")));
    QVERIFY(writeFile(m_pending + "/Kavio_Setup_1.2.0.sh", "older"));
    QVERIFY(writeFile(m_pending + "/notes.txt", "kept"));

    KaUpdateDialog* dialog = start(m_server->url("/rel"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Ready);
    QCOMPARE(readFile(m_pending + "/" + kName), installer);
    // A matching digest leaves the older installer alone, while a mismatch clears it together with
    // the wrong one. The text file has no installer name and must survive both.
    QCOMPARE(QFile::exists(m_pending + "/Kavio_Setup_1.2.0.sh"), matching);
    QVERIFY(QFile::exists(m_pending + "/notes.txt"));
    int installerRequests = 0;
    for (const ReleaseServer::Request& request : m_server->requests()) {
        // Only the installer counts here; requests for latest.yml and its signature do not say
        // whether anything was downloaded again.
        installerRequests += request.path.endsWith(".sh") ? 1 : 0;
    }
    QCOMPARE(installerRequests, matching ? 0 : 1);
}

// The second column separates faults that must be found before the installer is requested (path,
// name, signature, description) from those that only the server's answer for the installer can
// show.
void TestKaUpdateDialog::refusals_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("installerAsked");
    QTest::newRow("unsigned") << "unsigned" << false;
    QTest::newRow("wrongly signed") << "garbage signature" << false;
    QTest::newRow("signed by another key, which the host publishes") << "other key" << false;
    QTest::newRow("edited after signing") << "edited" << false;
    QTest::newRow("traversal file name") << "traversal" << false;
    QTest::newRow("backslash traversal file name") << "backslash" << false;
    QTest::newRow("absolute file name") << "absolute" << false;
    QTest::newRow("non-https remote update path") << "remote http" << false;
    QTest::newRow("file update path") << "file path" << false;
    QTest::newRow("oversized latest.yml") << "big yml" << false;
    QTest::newRow("installer larger than stated") << "big installer" << true;
    QTest::newRow("digest mismatch") << "digest" << true;
    QTest::newRow("installer not found") << "missing" << true;
    QTest::newRow("latest.yml without sha512") << "no sha512" << false;
}

void TestKaUpdateDialog::refusals()
{
    QFETCH(QString, fault);
    QFETCH(bool, installerAsked);
    // Every refusal but a missing installer file says the update could not be verified.
    const bool unverified = fault != QLatin1String("missing");
    const ReleaseSigner trusted = ReleaseSigner::developmentKey();
    const QByteArray installer = installerBytes(8192);
    QString path = m_server->url("/rel");
    QString name = kName;
    publish(installer, trusted);
    // Described again so that the branches can edit or sign the same text that publish has put on
    // the server.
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
        // Only the digest changes, and the signature still belongs to the text before the edit.
        // The file stays well formed, so the signature has to give it away.
        edited.replace(ReleaseSigner::digest(installer), ReleaseSigner::digest("evil"));
        m_server->setFile("/rel/latest.yml", {200, edited});
    } else if (fault == "traversal" || fault == "backslash" || fault == "absolute") {
        name = fault == "traversal"   ? QStringLiteral("Kavio_Setup_../../../../evil.sh")
               : fault == "backslash" ? QStringLiteral("Kavio_Setup_..\\..\\evil.sh")
                                      : m_appData + QStringLiteral("/Kavio_Setup_evil.sh");
        // Published and signed under the bad name, so the signature holds and the refusal has to
        // come from the name itself. The absolute name points into the application data folder,
        // where a written file would show up in the listing below.
        publish(installer, trusted, name);
    } else if (fault == "remote http") {
        // Here and in the next branch the path itself is refused, so the local server records no
        // request at all.
        path = QStringLiteral("http://releases.example.com/rel");
    } else if (fault == "file path") {
        path = QUrl::fromLocalFile(m_appData).toString();
    } else if (fault == "big yml") {
        QByteArray big = yml + "notes: |\n";
        // Grows the text just past 64 KiB (65536 bytes). It is then signed again, which leaves the
        // size as the reason to refuse it.
        while (big.size() <= 64 * 1024) {
            big += "  padding padding padding padding padding padding padding padding\n";
        }
        m_server->setFile("/rel/latest.yml", {200, big});
        m_server->setFile("/rel/latest.yml.sig", {200, trusted.sign(big)});
    } else if (fault == "big installer") {
        // Signed for 8 KiB, served with 1 MiB.
        m_server->setFile("/rel/" + kName.toUtf8(), {200, installerBytes(1024 * 1024)});
    } else if (fault == "digest") {
        QByteArray other = installer;
        // The installer holds only digits and spaces, so 'X' always differs from the byte it
        // replaces. The length stays 8192, which leaves the digest as the only mismatch.
        other[100] = 'X';
        m_server->setFile("/rel/" + kName.toUtf8(), {200, other});
    } else if (fault == "missing") {
        m_server->setFile("/rel/" + kName.toUtf8(), {404, "not found"});
    } else if (fault == "no sha512") {
        // Correctly signed, so the missing digest is what must stop the update.
        const QByteArray bare = "version: 1.3.0\npath: " + kName.toUtf8() + "\n";
        m_server->setFile("/rel/latest.yml", {200, bare});
        m_server->setFile("/rel/latest.yml.sig", {200, trusted.sign(bare)});
    }
    // Listed before the dialog starts, so that files found later can be told apart from those
    // already there.
    const QStringList before = filesBelow(m_appData);

    KaUpdateDialog* dialog = start(path, fileInfo(name));
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Failed);
    QCOMPARE(dialog->failureText().contains(QLatin1String("could not be verified")), unverified);

    // Nothing offered, no installer kept, nothing written outside the pending folder.
    QVERIFY(!QFile::exists(m_pending + "/" + kName));
    for (const QString& file : filesBelow(m_appData)) {
        // New files may appear only below pending, such as a part file, and none of them may have
        // the installer's suffix.
        QVERIFY2(before.contains(file) || file.startsWith(QLatin1String("pending/")), qPrintable(file));
        QVERIFY2(!file.endsWith(QLatin1String(".sh")), qPrintable(file));
    }
    bool asked = false;
    for (const ReleaseServer::Request& request : m_server->requests()) {
        asked = asked || request.path.endsWith(".sh");
    }
    QCOMPARE(asked, installerAsked);

    // "Try again" runs again and ends the same way; the process lives on.
    const int requests = m_server->requests().size();
    dialog->onRetryBtnClicked();
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Failed);
    // A retry must ask the server again exactly when the first run did. For a refused path both
    // counts are 0, so 0 > 0 is false on both sides; after any earlier request the count has to
    // grow.
    QCOMPARE(m_server->requests().size() > requests, requests > 0);
}

void TestKaUpdateDialog::resumesWithRange_data()
{
    QTest::addColumn<bool>("serverRanges");
    QTest::newRow("206 with the rest") << true;
    QTest::newRow("server ignores the range: 200 with the whole file") << false;
}

void TestKaUpdateDialog::resumesWithRange()
{
    QFETCH(bool, serverRanges);
    const QByteArray installer = installerBytes();
    publish(installer, ReleaseSigner::developmentKey());
    ReleaseServer::File cut{200, installer};
    // The connection closes after 102400 of 307200 bytes. These bytes must stay in the part file,
    // and the package must not exist yet.
    cut.cutAfter = 100 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), cut);

    KaUpdateDialog* dialog = start(m_server->url("/rel"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Failed);
    QCOMPARE(QFileInfo(dialog->tempPath()).size(), qint64(100 * 1024));
    QVERIFY(!QFile::exists(dialog->packagePath()));

    ReleaseServer::File whole{200, installer};
    // With ranges the server sends the missing 204800 bytes. Without them it sends all 307200, and
    // the dialog has to start the file over: appending would give 409600 bytes and a wrong digest.
    whole.ranges = serverRanges;
    m_server->setFile("/rel/" + kName.toUtf8(), whole);
    // The state must have left Failed when this returns, or the wait below would end at once on
    // the old result.
    dialog->onRetryBtnClicked();
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Ready);
    QCOMPARE(readFile(dialog->packagePath()), installer);
    // Checked in both rows: the client asks for the rest from byte 102400 whether or not the
    // server honours it.
    QCOMPARE(m_server->requests().last().range, QByteArray("bytes=102400-"));
}

void TestKaUpdateDialog::closingDuringDownloadLeavesNoInstaller()
{
    const QByteArray installer = installerBytes(2 * 1024 * 1024);
    publish(installer, ReleaseSigner::developmentKey());
    ReleaseServer::File slow{200, installer};
    // 2 MiB in chunks of 16 KiB makes 128 chunks, about 1.3 s at one per 10 ms. Closing just past
    // 5 % therefore falls well inside the download.
    slow.dripChunk = 16 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), slow);

    KaUpdateDialog* dialog = start(m_server->url("/rel"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->progressValue() > 5, 20000);
    const QString package = dialog->packagePath();
    const QString part = dialog->tempPath();
    dialog->close();
    QTRY_VERIFY(!m_dialog);
    // Keeps the event loop running after the dialog is gone, so a late callback would get its
    // chance to write the package.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(package));
    // The part file stays for the next run to resume; it never bears the installer's name.
    QVERIFY(QFileInfo(part).size() < installer.size());
    QVERIFY(!PendingInstaller::verify(part, ReleaseSigner::developmentKey().publicKey()));
}

void TestKaUpdateDialog::progressRows_data()
{
    QTest::addColumn<qlonglong>("received");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<int>("shown");
    QTest::newRow("5 % shows 0") << 50LL << 1000LL << 0;
    QTest::newRow("6 % shows 6") << 60LL << 1000LL << 6;
    QTest::newRow("no size") << 600LL << -1LL << 0;
}

void TestKaUpdateDialog::progressRows()
{
    QFETCH(qlonglong, received);
    QFETCH(qlonglong, total);
    QFETCH(int, shown);
    m_dialog = new KaUpdateDialog();
    // Called directly, without startUpdate, so no network is involved. A total of -1 means the
    // size is unknown: the bar stays at 0 but the text must still say something.
    m_dialog->onDownloadProgressChanged(received, total);
    QCOMPARE(m_dialog->progressValue(), shown);
    QVERIFY(!m_dialog->progressText().isEmpty());
}

// Widgets need a full QApplication, which this main creates. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKaUpdateDialog)

#include "tst_kaupdatedialog.moc"
