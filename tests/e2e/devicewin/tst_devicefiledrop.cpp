#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/devicewindow.h"

#include "session/drophighlight.h"
#include "session/fileprogresspanel.h"
#include "session/filesendcontrol.h"
#include "session/reconnectwidget.h"
#include "session/singlecontroller.h"
#include "session/videoview.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QJsonArray>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <signal.h>

namespace {

constexpr int kWaitMs = 60000;
constexpr int kMaxDownloadMiB = 64;
const QString kServiceId = QStringLiteral("100002");

// A file of `size` bytes that are not all alike.
QString makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) {
        block[i] = char((i * 131 + i / 251) & 0xff);
    }
    for (qint64 written = 0; written < size; written += block.size()) {
        block[0] = char(written / block.size());
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    }
    return path;
}

QString sha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Drops urls on the view as a file manager's drag would: enter, move, drop. Returns whether the
// view took the drop.
bool drop(QWidget* view, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &dropped);
    return dropped.isAccepted();
}

} // namespace

// Files dropped on a real device window go to the phone of a real kavio-devcloud: the progress strip
// shows, the device stores the bytes whole and its files app shows them; refused names and sizes get
// the device's reason, and a window closed mid-way leaves nothing on the device.
class DeviceFileDropTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_window; }
    void dropsOnlyLocalFiles();
    void draggedFilesShowWhereTheyGo();
    void droppedFilesAreStoredWholeAndListed();
    void refusedFilesLeaveNothing_data();
    void refusedFilesLeaveNothing();
    void closingTheWindowMidwayLeavesNoHalfFile();
    void aLostStreamEndsTheTransfer();

private:
    void openWindow();
    QString downloadsFolder() const { return m_data.filePath(QStringLiteral("downloads/") + m_pad); }
    // Every entry of the device's downloads folder, hidden ones and sub-folders' files included.
    QStringList storedEntries() const;
    FileSendControl* files() const { return m_window->fileSend(); }
    // The device's screen shows the files app: its title bar's colour right of the title.
    bool filesAppShown() { return m_device->screen().pixelColor(600, 100) == QColor(0x8e, 0x44, 0xad); }
    // The files app's list: the screen between the title bar and the navigation bar (the clock in
    // the status bar changes by itself).
    QImage filesList() { return m_device->screen().copy(0, 160, 720, 1020); }

    QTemporaryDir m_data;
    QTemporaryDir m_local;
    DevCloudProcess m_cloud;
    std::unique_ptr<DevDevice> m_device;
    QPointer<SingleController> m_window;
    QString m_pad;
};

void DeviceFileDropTest::initTestCase()
{
    QVERIFY(m_data.isValid() && m_local.isValid());
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path(),
                           {QStringLiteral("--max-download-mib"), QString::number(kMaxDownloadMiB)});
    QVERIFY2(session.ok(), qPrintable(session.error));
    openWindow();
}

void DeviceFileDropTest::openWindow()
{
    m_window = new SingleController;
    QVERIFY(devicewindow::startStreaming(m_window, kServiceId, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->fileSend()->isConnected(), kWaitMs);
    m_pad = m_window->device().padCode;
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_pad);
}

QStringList DeviceFileDropTest::storedEntries() const
{
    QStringList entries;
    const QDir folder(downloadsFolder());
    for (const QFileInfo& info :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            for (const QString& inner :
                 QDir(info.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                entries.append(info.fileName() + QLatin1Char('/') + inner);
            }
        } else {
            entries.append(info.fileName());
        }
    }
    entries.sort();
    return entries;
}

void DeviceFileDropTest::dropsOnlyLocalFiles()
{
    const QString file = makeFile(m_local.filePath(QStringLiteral("plain.txt")), 10);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(m_local.path()),
                  QUrl(QStringLiteral("https://example.org/remote.txt")),
                  QUrl::fromLocalFile(m_local.filePath(QStringLiteral("missing.txt")))});
    QCOMPARE(FileSendControl::localFiles(&mime), QStringList{file});
    QVERIFY(!drop(m_window->videoView(), {QUrl::fromLocalFile(m_local.path())}));
    QVERIFY(!files()->isSending());
}

// While files are dragged over the video a highlight says where they go; it lets the drag through
// to the view and goes when the drag leaves or drops. A drag of no files shows nothing.
void DeviceFileDropTest::draggedFilesShowWhereTheyGo()
{
    QVERIFY(m_window);
    VideoView* view = m_window->videoView();
    DropHighlight* highlight = files()->dropHighlight();
    QFile file(m_local.filePath(QStringLiteral("highlight.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file.fileName())});
    const QPoint at = view->rect().center();

    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(highlight->isVisible());
    QCOMPARE(highlight->geometry(), view->rect());
    QCOMPARE(highlight->text(), QStringLiteral("Drop to send to the phone's downloads"));
    QCOMPARE(view->childAt(at), static_cast<QWidget*>(nullptr));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view, &leave);
    QVERIFY(!highlight->isVisible());

    QMimeData text;
    text.setText(QStringLiteral("no file"));
    QDragEnterEvent enterText(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enterText);
    QVERIFY(!enterText.isAccepted());
    QVERIFY(!highlight->isVisible());

    // A drop hides it too; here one of nothing to send (a folder), so no file reaches the phone.
    QCoreApplication::sendEvent(view, &enter);
    QVERIFY(highlight->isVisible());
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(m_local.path())});
    QDropEvent dropped(at, Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &dropped);
    QVERIFY(!highlight->isVisible());
    QVERIFY(!files()->isSending());
}

void DeviceFileDropTest::droppedFilesAreStoredWholeAndListed()
{
    VideoView* view = m_window->videoView();
    // The files app: its icon is the home screen's sixth, third column of the second row.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(view->width() * 585 / 720, view->height() * 745 / 1280));
    QTRY_VERIFY_WITH_TIMEOUT(filesAppShown(), kWaitMs);
    QImage listed = filesList();

    // Two files dropped together go one after the other.
    const QString big =
        makeFile(m_local.filePath(QStringLiteral("holiday video.mp4")), 24 * 1024 * 1024 + 77);
    const QString small = makeFile(m_local.filePath(QStringLiteral("notes.txt")), 1000);
    QSignalSpy ended(files(), &FileSendControl::transferEnded);
    QSignalSpy progress(files()->panel()->progressBar(), &QProgressBar::valueChanged);
    QVERIFY(drop(view, {QUrl::fromLocalFile(big), QUrl::fromLocalFile(small)}));
    QVERIFY(files()->isSending());
    QVERIFY(files()->panel()->isVisible());
    QVERIFY2(files()->panel()->text().contains(
                 QRegularExpression(QStringLiteral("^holiday video.mp4 \\d+% \\(1 more waiting\\)$"))),
             qPrintable(files()->panel()->text()));
    QVERIFY(files()->panel()->geometry().intersects(view->rect()));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, kWaitMs);
    QVERIFY(ended.at(0).at(0).toBool() && ended.at(1).at(0).toBool());
    QCOMPARE(files()->lastMessage(), QStringLiteral("Sent notes.txt to the phone"));
    QVERIFY(!files()->isSending());
    QVERIFY(files()->panel()->isHidden());
    // The bar went up to 100 for each file, starting again from 0 for the second.
    QVERIFY(progress.count() >= 2);
    QCOMPARE(progress.last().at(0).toInt(), 100);

    const QJsonArray stored = m_device->downloads();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0)[QStringLiteral("name")].toString(), QStringLiteral("holiday video.mp4"));
    QCOMPARE(stored.at(0)[QStringLiteral("size")].toDouble(), double(QFileInfo(big).size()));
    QCOMPARE(stored.at(0)[QStringLiteral("sha256")].toString(), sha256(big));
    QCOMPARE(stored.at(1)[QStringLiteral("sha256")].toString(), sha256(small));
    // The files app lists them.
    QTRY_VERIFY_WITH_TIMEOUT(filesList() != listed, kWaitMs);

    // The same name again is stored beside the first.
    listed = filesList();
    QVERIFY(drop(view, {QUrl::fromLocalFile(small)}));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, kWaitMs);
    QCOMPARE(files()->lastMessage(), QStringLiteral("Sent notes.txt to the phone as notes (1).txt"));
    QCOMPARE(m_device->downloads().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(filesList() != listed, kWaitMs);
    QVERIFY(filesAppShown());
}

void DeviceFileDropTest::refusedFilesLeaveNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("hidden name") << ".profile" << qint64(300)
                                 << "The phone refused the name .profile: hidden names are not taken";
    QTest::newRow("larger than the cap") << "disk image.iso" << qint64(kMaxDownloadMiB) * 1024 * 1024 + 1
                                         << "disk image.iso is larger than the phone takes";
    QTest::newRow("blank name") << "   " << qint64(10) << "The phone refused the name    : the name is empty";
}

void DeviceFileDropTest::refusedFilesLeaveNothing()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    const QString path = m_local.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
        QSKIP("the local file system does not take this name");
    }
    file.close();
    const QStringList before = storedEntries();
    QSignalSpy ended(files(), &FileSendControl::transferEnded);
    QVERIFY(drop(m_window->videoView(), {QUrl::fromLocalFile(path)}));
    QTRY_VERIFY_WITH_TIMEOUT(!files()->isSending(), kWaitMs);
    QVERIFY2(files()->lastMessage().contains(message), qPrintable(files()->lastMessage()));
    QVERIFY(ended.isEmpty() || !ended.last().at(0).toBool());
    QVERIFY(files()->panel()->isHidden());
    QCOMPARE(storedEntries(), before);
    QVERIFY(m_window->isStreaming());
}

void DeviceFileDropTest::closingTheWindowMidwayLeavesNoHalfFile()
{
    const QStringList before = storedEntries();
    const QString path = makeFile(m_local.filePath(QStringLiteral("interrupted.bin")), 48 * 1024 * 1024);
    QVERIFY(drop(m_window->videoView(), {QUrl::fromLocalFile(path)}));
    // The first pieces are on their way (the lane holds a few); the window closes under them.
    QVERIFY(files()->isSending());
    QVERIFY(files()->panel()->isVisible());
    m_window->close();
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("connections")).toInt(), 0, kWaitMs);
    QCOMPARE(storedEntries(), before);
    for (const QJsonValue& file : m_device->downloads()) {
        QVERIFY(file[QStringLiteral("name")].toString() != QStringLiteral("interrupted.bin"));
    }

    // A new window sends the same file whole.
    openWindow();
    QSignalSpy ended(files(), &FileSendControl::transferEnded);
    QVERIFY(drop(m_window->videoView(), {QUrl::fromLocalFile(path)}));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
    QVERIFY2(ended.first().at(0).toBool(), qPrintable(files()->lastMessage()));
    QCOMPARE(storedEntries().size(), before.size() + 1);
    QVERIFY(storedEntries().contains(QStringLiteral("interrupted.bin")));
}

void DeviceFileDropTest::aLostStreamEndsTheTransfer()
{
    const QStringList before = storedEntries();
    const QString path = makeFile(m_local.filePath(QStringLiteral("cut off.bin")), 48 * 1024 * 1024);
    QSignalSpy ended(files(), &FileSendControl::transferEnded);
    // The cloud stops reading and then dies while the first pieces are on their way. It is killed
    // outright: stopped by a signal it would wake and finish reading a file this size in a few ms.
    QCOMPARE(::kill(pid_t(m_cloud.processId()), SIGSTOP), 0);
    QVERIFY(drop(m_window->videoView(), {QUrl::fromLocalFile(path)}));
    QCOMPARE(::kill(pid_t(m_cloud.processId()), SIGKILL), 0);
    QVERIFY(!m_cloud.stop()); // reaped: a killed process has no clean exit to report
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
    QVERIFY(!ended.first().at(0).toBool());
    QCOMPARE(files()->lastMessage(),
             QStringLiteral("Sending cut off.bin was interrupted: the connection to the phone was lost"));
    QVERIFY(files()->panel()->isHidden());
    QVERIFY(m_cloud.restart());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->reconnectWidget()->state(), ReconnectWidget::State::Hidden, kWaitMs);
    QCOMPARE(storedEntries(), before);
    QVERIFY(!files()->isSending());
}

QTEST_MAIN(DeviceFileDropTest)

#include "tst_devicefiledrop.moc"
