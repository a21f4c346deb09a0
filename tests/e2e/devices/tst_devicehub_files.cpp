#include "devices/devicehub.h"
#include "devices/downloaddigests.h"
#include "wireclient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets the enum be a test data column: addColumn() and QFETCH need its metatype. The macro has to
// stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(swwire::FileRefusal)

// Files sent to a simulated device over real sockets: stored whole, refused, or left out entirely
// when the transfer is interrupted.
class TestDeviceHubFiles : public QObject
{
    Q_OBJECT

private:
    // The pad code is also the name of the device's folder below m_root, see downloads().
    static constexpr const char* kPad = "PAD-F";
    // 4194304 bytes, given to the hub in init(). It is a qint64 so that kCap + 1 matches the
    // qint64 "size" column.
    static constexpr qint64 kCap = 4 * 1024 * 1024;
    static constexpr size_t kPiece = 256 * 1024;

    // Declared before m_hub, so that the hub is destroyed first even without cleanup().
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<DeviceHub> m_hub;

    static swwire::Hello hello()
    {
        swwire::Hello h;
        h.userId = 1;
        h.sessionId = "s";
        h.padCode = kPad;
        h.castMode = 0;
        return h;
    }
    // Repeatable noise from a xorshift generator with a fixed seed: equal sizes give equal bytes,
    // and a shorter result is the start of a longer one. The seed must not be 0, as the generator
    // would then yield zeros only.
    static std::vector<uint8_t> content(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        uint32_t x = 2463534242u;
        for (uint8_t& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x);
        }
        return bytes;
    }
    QString downloads() const { return m_root->filePath(QLatin1String(kPad)); }
    QStringList partialFiles() const
    {
        // A missing folder lists as empty too, so this also holds before the first transfer.
        // Hidden is needed to count names that start with a dot.
        return QDir(downloads() + QStringLiteral("/.partial")).entryList(QDir::Files | QDir::Hidden);
    }
    QJsonArray stored() const { return m_hub->downloads(QLatin1String(kPad)); }
    // Null when the connection fails or no Accept arrives. `features` is written only on success,
    // so callers preset it to a value that would fail their check.
    std::unique_ptr<WireClient> login(uint8_t* features = nullptr)
    {
        auto client = std::make_unique<WireClient>();
        if (!client->connectAndLogin(m_hub->port(), hello()))
            return nullptr;
        const std::optional<swwire::Accept> accept = client->waitFor<swwire::Accept>();
        if (!accept)
            return nullptr;
        if (features)
            *features = accept->features;
        return client;
    }
    // Sends a begin and the bytes in pieces (without the end).
    static void sendFile(WireClient& client, uint32_t id, const std::string& name,
                         const std::vector<uint8_t>& bytes, uint64_t announced)
    {
        // The announced size is independent of bytes.size(), which lets tests announce too much,
        // too little or more than the cap.
        client.send(swwire::FileBegin{id, announced, name});
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            // The last piece takes what is left: 3 MiB + 17 bytes go out as 12 pieces of 262144
            // bytes and one of 17. Empty content sends no piece.
            const size_t n = std::min(kPiece, bytes.size() - at);
            client.send(swwire::FilePiece{
                id, std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + n))});
        }
    }
    // The first file answer of transfer id with the given status.
    static std::optional<swwire::FileAnswer> answerOf(WireClient& client, uint32_t id,
                                                      swwire::FileStatus status)
    {
        // Each call searches from the first message received, so answers that came in earlier are
        // found and the order of the calls doesn't matter.
        for (size_t from = 0;;) {
            size_t at = 0;
            const std::optional<swwire::FileAnswer> a = client.waitFor<swwire::FileAnswer>(from, &at);
            if (!a)
                return std::nullopt;
            if (a->transferId == id && a->status == uint8_t(status))
                return a;
            // Steps past the answer that didn't match; otherwise the same one would be found again
            // forever.
            from = at + 1;
        }
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_hub = std::make_unique<DeviceHub>();
        m_hub->setDownloads(m_root->path(), kCap);
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Files"));
        // Port 0 lets the system pick a free one, which login() reads back with port().
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
    }
    void cleanup()
    {
        // The hub goes first, so that it no longer uses the folder when that is deleted.
        m_hub.reset();
        m_root.reset();
    }

    void storesWholeFile()
    {
        uint8_t features = 0;
        const std::unique_ptr<WireClient> client = login(&features);
        QVERIFY(client);
        QCOMPARE(features & swwire::kFeatureFileTransfer, swwire::kFeatureFileTransfer);

        const std::vector<uint8_t> bytes = content(3 * 1024 * 1024 + 17); // not a whole number of pieces
        for (uint32_t id : {1u, 2u}) {
            sendFile(*client, id, "photo.jpg", bytes, bytes.size());
            client->send(swwire::FileEnd{id});
        }
        QVERIFY(answerOf(*client, 1, swwire::FileStatus::Accepted));
        const std::optional<swwire::FileAnswer> first = answerOf(*client, 1, swwire::FileStatus::Stored);
        const std::optional<swwire::FileAnswer> second = answerOf(*client, 2, swwire::FileStatus::Stored);
        QVERIFY(first && second);
        QCOMPARE(first->message, std::string("photo.jpg"));
        QCOMPARE(second->message, std::string("photo (1).jpg")); // the first is kept

        const QByteArray digest =
            QCryptographicHash::hash(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())),
                QCryptographicHash::Sha256)
                .toHex();
        // Each file's digest is recorded after it is stored, off the device's thread, with no
        // listing asking for it.
        const QDir digests(DownloadDigests::digestFolder(downloads()));
        for (const char* name : {"photo.jpg", "photo (1).jpg"}) {
            QFile record(digests.filePath(QLatin1String(name)));
            QTRY_VERIFY_WITH_TIMEOUT(record.exists(), 10000);
            QVERIFY(record.open(QIODevice::ReadOnly));
            QVERIFY(record.readAll().trimmed().endsWith(digest));
        }
        const QJsonArray list = stored();
        QCOMPARE(list.size(), 2);
        for (const QJsonValue& entry : list) {
            QCOMPARE(entry[QStringLiteral("size")].toDouble(), double(bytes.size()));
            QCOMPARE(entry[QStringLiteral("sha256")].toString().toLatin1(), digest);
        }
        QVERIFY(partialFiles().isEmpty());
    }

    void refused_data()
    {
        // The rows with a bad name announce 3 bytes, far below the cap, and the row above the cap
        // has a good name, so each has one cause for refusal.
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<swwire::FileRefusal>("reason");
        QTest::newRow("parent folder")
            << QStringLiteral("../escape.txt") << qint64(3) << swwire::FileRefusal::BadName;
        QTest::newRow("dot dot alone") << QStringLiteral("..") << qint64(3) << swwire::FileRefusal::BadName;
        QTest::newRow("path") << QStringLiteral("sub/a.txt") << qint64(3) << swwire::FileRefusal::BadName;
        QTest::newRow("absolute path")
            << QStringLiteral("/tmp/a.txt") << qint64(3) << swwire::FileRefusal::BadName;
        QTest::newRow("backslash") << QStringLiteral("..\\a.txt") << qint64(3)
                                   << swwire::FileRefusal::BadName;
        // The name of the folder in which the hub keeps unfinished transfers.
        QTest::newRow("hidden") << QStringLiteral(".partial") << qint64(3) << swwire::FileRefusal::BadName;
        QTest::newRow("blank") << QStringLiteral("   ") << qint64(3) << swwire::FileRefusal::BadName;
        QTest::newRow("control character")
            << QStringLiteral("a\nb") << qint64(3) << swwire::FileRefusal::BadName;
        // Announces 4194305 bytes while refused() sends just 3, so the announced size alone must
        // decide.
        QTest::newRow("above the cap")
            << QStringLiteral("big.bin") << kCap + 1 << swwire::FileRefusal::TooLarge;
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(swwire::FileRefusal, reason);
        const std::unique_ptr<WireClient> client = login();
        QVERIFY(client);
        // The client does not wait for the answer: the pieces it sent already are ignored.
        sendFile(*client, 7, name.toStdString(), content(3), uint64_t(size));
        client->send(swwire::FileEnd{7});
        const std::optional<swwire::FileAnswer> a = answerOf(*client, 7, swwire::FileStatus::Refused);
        QVERIFY(a);
        QCOMPARE(a->reason, uint16_t(reason));
        QVERIFY(!a->message.empty());
        QVERIFY(client->roundTrip()); // the connection goes on
        QVERIFY(client->isConnected());
        QVERIFY(stored().isEmpty());
        // "../escape.txt", taken from the device's folder, would land right here. Only files are
        // listed, so the device's folder itself doesn't count.
        QVERIFY(QDir(m_root->path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // nothing beside
        QVERIFY(partialFiles().isEmpty());
    }

    void interrupted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("connection dropped") << QStringLiteral("drop");
        QTest::newRow("end before the last byte") << QStringLiteral("short");
        QTest::newRow("more bytes than announced") << QStringLiteral("long");
    }
    void interrupted()
    {
        QFETCH(QString, how);
        std::unique_ptr<WireClient> client = login();
        QVERIFY(client);
        const std::vector<uint8_t> bytes = content(kPiece * 2);
        // 524288 bytes are sent: twice the 262144 announced for "long", and half of the 1048576
        // announced for the others.
        const uint64_t announced = how == QLatin1String("long") ? kPiece : bytes.size() * 2;
        sendFile(*client, 3, "half.bin", bytes, announced);
        if (how != QLatin1String("long")) {
            QVERIFY(client->roundTrip());
            QVERIFY(stored().isEmpty()); // the bytes so far are held aside, not under the name
        }
        if (how == QLatin1String("cancel")) {
            client->send(swwire::FileCancel{3});
            QVERIFY(client->roundTrip());
        } else if (how == QLatin1String("drop")) {
            // Destroying the client closes its socket. Nothing can be awaited on it any more, so
            // the folder is polled until the hub has noticed.
            client.reset();
            QTRY_VERIFY_WITH_TIMEOUT(partialFiles().isEmpty(), 15000);
        } else {
            client->send(swwire::FileEnd{3});
            // Covers both remaining rows: the refusal is found whether it was sent before the end
            // or in answer to it.
            QVERIFY(answerOf(*client, 3, swwire::FileStatus::Refused));
        }
        QVERIFY(partialFiles().isEmpty());
        QVERIFY(stored().isEmpty());
        // Null after "drop", where no connection is left to reuse.
        if (client) {
            // The connection takes the next file.
            sendFile(*client, 4, "next.bin", content(5), 5);
            client->send(swwire::FileEnd{4});
            QVERIFY(answerOf(*client, 4, swwire::FileStatus::Stored));
            QCOMPARE(stored().size(), 1);
        }
    }

    void secondTransferWhileOneIsOpen()
    {
        const std::unique_ptr<WireClient> client = login();
        QVERIFY(client);
        // 4 of 8 bytes and no end, so transfer 1 stays open while the next begins.
        sendFile(*client, 1, "one.bin", content(4), 8);
        sendFile(*client, 2, "two.bin", content(4), 4);
        const std::optional<swwire::FileAnswer> busy = answerOf(*client, 2, swwire::FileStatus::Refused);
        QVERIFY(busy);
        QCOMPARE(busy->reason, uint16_t(swwire::FileRefusal::Busy));
        // The other's pieces did not go into the open file.
        client->send(swwire::FilePiece{1, content(4)});
        // 4 + 4 bytes make the 8 announced. Had the 4 bytes of transfer 2 gone in as well, there
        // would be 12.
        client->send(swwire::FileEnd{1});
        QVERIFY(answerOf(*client, 1, swwire::FileStatus::Stored));
        const QJsonArray list = stored();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0][QStringLiteral("size")].toDouble(), 8.0);
    }

    void deviceWithoutDownloads()
    {
        // Replaces the hub from init() with one that is never given setDownloads(); it listens on
        // a port of its own.
        m_hub = std::make_unique<DeviceHub>();
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Files"));
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        // Starts with all bits set, so the check below fails unless login() really stored the
        // device's features.
        uint8_t features = 0xff;
        const std::unique_ptr<WireClient> client = login(&features);
        QVERIFY(client);
        // A client must not send files here, as to an older device.
        QCOMPARE(features & swwire::kFeatureFileTransfer, 0);
        QVERIFY(stored().isEmpty());
    }
};

QTEST_MAIN(TestDeviceHubFiles)
#include "tst_devicehub_files.moc"
