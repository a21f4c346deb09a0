#include "releaseserver.h"
#include "support/logcapture.h"
#include "support/releasesigner.h"
#include "update/kaupdatedialog.h"
#include "update/pendinginstaller.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString kName = QStringLiteral("Kavio_Setup_1.3.0.sh");

QJsonArray fileInfo()
{
    return QJsonArray{QJsonObject{{"file_name", kName}}};
}

QPushButton* button(QWidget* dialog, const QString& text)
{
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace

// The dialog as a view of its downloader's run; the run's checks are tested in tst_updatedownloader.
class TestKaUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadsAndOffers_data();
    void downloadsAndOffers();
    void failureIsExplained_data();
    void failureIsExplained();
    void progressRows_data();
    void progressRows();

private:
    KaUpdateDialog* start();
    static bool settled(KaUpdateDialog* dialog)
    {
        return dialog->state() != KaUpdateDialog::State::Downloading;
    }

    std::unique_ptr<ReleaseServer> m_server;
    QPointer<KaUpdateDialog> m_dialog;
};

void TestKaUpdateDialog::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    m_server = std::make_unique<ReleaseServer>();
    QVERIFY(m_server->listen());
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

KaUpdateDialog* TestKaUpdateDialog::start()
{
    m_dialog = new KaUpdateDialog();
    m_dialog->show();
    m_dialog->startUpdate(m_server->url("/rel"), fileInfo());
    return m_dialog;
}

void TestKaUpdateDialog::downloadsAndOffers_data()
{
    QTest::addColumn<bool>("atExit");
    QTest::newRow("install now (default)") << false;
    QTest::newRow("install at exit") << true;
}

void TestKaUpdateDialog::downloadsAndOffers()
{
    QFETCH(bool, atExit);
    const QByteArray installer = ReleaseServer::installerBytes();
    m_server->publish(kName, installer, ReleaseSigner::developmentKey());
    ReleaseServer::File slow{200, installer};
    slow.dripChunk = 32 * 1024;
    m_server->setFile("/rel/" + kName.toUtf8(), slow);

    KaUpdateDialog* dialog = start();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->progressValue() > 5 || settled(dialog), 20000);
    QVERIFY2(dialog->progressValue() > 5, "the bar did not move during the download");
    QVERIFY(dialog->progressText().contains(QLatin1String("/s")));
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Ready);
    QVERIFY(button(dialog, QStringLiteral("Confirm"))->isVisible());

    QSignalSpy install(dialog, &KaUpdateDialog::sigInstallNewVersionApp);
    if (atExit) {
        dialog->findChildren<QRadioButton*>().at(1)->click();
    }
    const QString package = dialog->packagePath();
    button(dialog, QStringLiteral("Confirm"))->click();
    QCOMPARE(install.count(), 1);
    QCOMPARE(install.at(0).at(0).toString(), package);
    QCOMPARE(install.at(0).at(1).toBool(), atExit);
    QTRY_VERIFY(!m_dialog);
}

void TestKaUpdateDialog::failureIsExplained_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("retry");
    QTest::newRow("validly signed older release")
        << "older"
        << "Version 0.0.1 is not newer than the installed version" << false;
    QTest::newRow("unsigned") << "unsigned"
                              << "could not be verified" << true;
    QTest::newRow("installer missing") << "missing"
                                       << "could not be downloaded" << true;
}

void TestKaUpdateDialog::failureIsExplained()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QFETCH(bool, retry);
    const QByteArray installer = ReleaseServer::installerBytes(4096);
    m_server->publish(kName, installer, ReleaseSigner::developmentKey(),
                      fault == "older" ? "0.0.1" : "1.3.0");
    if (fault == "unsigned") {
        m_server->setFile("/rel/latest.yml.sig", {404, "not found"});
    } else if (fault == "missing") {
        m_server->setFile("/rel/" + kName.toUtf8(), {404, "not found"});
    }

    const LogCapture log;
    KaUpdateDialog* dialog = start();
    QTRY_VERIFY_WITH_TIMEOUT(settled(dialog), 20000);
    QCOMPARE(dialog->state(), KaUpdateDialog::State::Failed);
    QVERIFY2(dialog->failureText().contains(text), qPrintable(dialog->failureText()));
    if (fault == "older") {
        QVERIFY(log.contains(QStringLiteral("update refused: version 0.0.1 is not newer")));
    }
    QCOMPARE(button(dialog, QStringLiteral("Try again"))->isVisible(), retry);
    QVERIFY(!button(dialog, QStringLiteral("Confirm"))->isVisible());
    QVERIFY(!QFile::exists(PendingInstaller::pendingDir() + "/" + kName));
    QCOMPARE(m_server->installerAsked(), fault == "missing");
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
