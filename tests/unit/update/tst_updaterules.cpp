/*
 * Checks, row by row, the rules an update has to pass: which file is picked, whether its name and
 * the update address are acceptable, whether the description is signed and readable, and whether
 * the version may replace the present one. Qt Test calls a function ending in _data first and then
 * runs its namesake for each row, which fetches the columns by name. ReleaseSigner makes the keys,
 * signatures and descriptions, so the signature rows need no stored key. The tests keep nothing
 * between rows.
 */
#include "support/releasesigner.h"
#include "update/releasedescription.h"
#include "update/releasesignature.h"
#include "update/updaterules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestUpdateRules : public QObject
{
    Q_OBJECT

private slots:
    void selectInstaller_data();
    void selectInstaller();
    void plainFileName_data();
    void plainFileName();
    void updatePath_data();
    void updatePath();
    void progress_data();
    void progress();
    void signature_data();
    void signature();
    void description_data();
    void description();
    void builtInKeyIsTheDevelopmentKey();
    void versions_data();
    void versions();
};

void TestUpdateRules::selectInstaller_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("selected");
    QTest::newRow("1.2 then 1.3: the last wins")
        << QStringList{"Kavio_Setup_1.2.exe", "Kavio_Setup_1.3.exe"} << ".exe"
        << "Kavio_Setup_1.3.exe";
    // Each name misses by case at one end only, the first in its start and the second in its
    // suffix, so the match has to be case-sensitive at both.
    QTest::newRow("another letter case")
        << QStringList{"kavio_setup_1.3.exe", "Kavio_Setup_1.3.EXE"} << ".exe" << QString();
    QTest::newRow(".zip") << QStringList{"Kavio_Setup_1.3.zip"} << ".exe" << QString();
    QTest::newRow("no match") << QStringList{"notes.txt", "Other_Setup_1.3.exe"} << ".exe" << QString();
    QTest::newRow("linux suffix") << QStringList{"Kavio_Setup_1.3.exe", "Kavio_Setup_1.3.sh"} << ".sh"
                                  << "Kavio_Setup_1.3.sh";
}

void TestUpdateRules::selectInstaller()
{
    QFETCH(QStringList, names);
    QFETCH(QString, suffix);
    QFETCH(QString, selected);
    QJsonArray fileInfo;
    for (const QString& name : names) {
        fileInfo.append(QJsonObject{{"file_name", name}, {"file_size", 1}});
    }
    // The stray string comes last in each row, where the last match would win, so entries that are
    // no objects have to be skipped.
    fileInfo.append(QStringLiteral("not an object"));
    QCOMPARE(UpdateRules::selectInstaller(fileInfo, suffix), selected);
}

void TestUpdateRules::plainFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("installer") << "Kavio_Setup_1.3.0.sh" << true;
    // The name starts and ends like an installer's, so matching those two parts alone would let it
    // through; the separators have to be refused on their own.
    QTest::newRow("traversal") << "Kavio_Setup_../../../.bashrc.sh" << false;
    QTest::newRow("backslash traversal") << "Kavio_Setup_..\\..\\evil.exe" << false;
    QTest::newRow("absolute") << "/tmp/Kavio_Setup_1.3.0.sh" << false;
    QTest::newRow("drive") << "C:Kavio_Setup.exe" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("line break") << "Kavio_Setup\n1.3.sh" << false;
    // The length 15 keeps the NUL inside the string: 11 characters, the NUL and ".sh". Without it
    // fromUtf8 would stop at the NUL and the row would test "Kavio_Setup".
    QTest::newRow("nul") << QString::fromUtf8("Kavio_Setup\0.sh", 15) << false;
}

void TestUpdateRules::plainFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(UpdateRules::isPlainFileName(name), plain);
}

void TestUpdateRules::updatePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://releases.example.com/pc" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8480/release" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8480/release" << true;
    QTest::newRow("http localhost") << "http://localhost:8480/release" << true;
    QTest::newRow("http remote") << "http://releases.example.com/pc" << false;
    QTest::newRow("http lan") << "http://192.168.1.10/pc" << false;
    // The loopback exception belongs to http; another scheme is refused even on the same host.
    QTest::newRow("ftp") << "ftp://127.0.0.1/pc" << false;
    QTest::newRow("file") << "file:///tmp/pc" << false;
    QTest::newRow("user info") << "https://user:pw@releases.example.com/pc" << false;
    QTest::newRow("not a URL") << "releases" << false;
}

void TestUpdateRules::updatePath()
{
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    QCOMPARE(UpdateRules::isAllowedUpdatePath(path), allowed);
}

void TestUpdateRules::progress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("shown");
    // 50 of 1000 is 5 % and is still shown as 0, while 60 of 1000 is shown as 6, so a small share
    // is held back at 0.
    QTest::newRow("5 % shows 0") << qint64(50) << qint64(1000) << 0;
    QTest::newRow("6 % shows 6") << qint64(60) << qint64(1000) << 6;
    QTest::newRow("truncated") << qint64(999) << qint64(1000) << 99;
    QTest::newRow("done") << qint64(1000) << qint64(1000) << 100;
    QTest::newRow("no size") << qint64(500) << qint64(-1) << 0;
    // The qint64 factor comes first so that the product is computed in 64 bits: 3 * 1024 * 1024 *
    // 1024 is 3221225472, more than the 2147483647 a 32-bit int holds.
    QTest::newRow("beyond 32 bits") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << 75;
}

void TestUpdateRules::progress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, shown);
    QCOMPARE(UpdateRules::progressPercent(received, total), shown);
}

void TestUpdateRules::signature_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("publicKey");
    // The table is built once, so its rows share these two keys. Signatures and public keys go
    // into the rows as bytes, and the signers need not outlive this function.
    const ReleaseSigner trusted = ReleaseSigner::generated();
    const ReleaseSigner other = ReleaseSigner::generated();
    const QByteArray yml = ReleaseSigner::describe("Kavio_Setup_1.3.0.sh", "installer");
    QByteArray edited = yml;
    // If the description held no "1.3.0", replace would change nothing, and the row for the edited
    // text would fail because the signature still fits.
    edited.replace("1.3.0", "1.3.1");
    QTest::newRow("signed") << yml << trusted.sign(yml) << true << trusted.publicKey();
    QTest::newRow("unsigned") << yml << QByteArray() << false << trusted.publicKey();
    QTest::newRow("wrongly signed") << yml << QByteArray("bm90IGEgc2lnbmF0dXJl\n") << false
                                    << trusted.publicKey();
    QTest::newRow("not Base64") << yml << QByteArray("%%%%") << false << trusted.publicKey();
    QTest::newRow("signed by another key") << yml << other.sign(yml) << false << trusted.publicKey();
    QTest::newRow("edited after signing") << edited << trusted.sign(yml) << false << trusted.publicKey();
    // An empty key has to mean refusal, even of a correct signature, and not that the check is
    // skipped.
    QTest::newRow("no key built in") << yml << trusted.sign(yml) << false << QByteArray();
    QTest::newRow("one byte appended") << yml + '\n' << trusted.sign(yml) << false << trusted.publicKey();
}

void TestUpdateRules::signature()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, signature);
    QFETCH(bool, valid);
    QFETCH(QByteArray, publicKey);
    QCOMPARE(ReleaseSignature::verify(message, signature, publicKey), valid);
}

void TestUpdateRules::description_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("sha512");
    QTest::addColumn<qint64>("size");
    QTest::newRow("as published") << ReleaseSigner::describe("Kavio_Setup_1.3.0.sh", "abc") << true
                                  << QString::fromLatin1(ReleaseSigner::digest("abc")) << qint64(3);
    QTest::newRow("top-level size") << QByteArray("version: 1.3.0\nsha512: AAA==\nsize: 42\n") << true
                                    << QStringLiteral("AAA==") << qint64(42);
    QTest::newRow("no size") << QByteArray("version: 1.3\nsha512: AAA==\n") << true << QStringLiteral("AAA==")
                             << qint64(-1);
    QTest::newRow("no sha512") << QByteArray("version: 1.3.0\n") << false << QString() << qint64(-1);
    QTest::newRow("no version") << QByteArray("sha512: AAA==\n") << false << QString() << qint64(-1);
    QTest::newRow("not a mapping") << QByteArray("- a\n- b\n") << false << QString() << qint64(-1);
    QTest::newRow("not YAML") << QByteArray("version: [1.3\nsha512: {\n") << false << QString() << qint64(-1);
    QTest::newRow("sha512 not a scalar")
        << QByteArray("version: 1\nsha512: [a, b]\n") << false << QString() << qint64(-1);
}

void TestUpdateRules::description()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, sha512);
    QFETCH(qint64, size);
    ReleaseDescription release;
    QString error;
    QCOMPARE(ReleaseDescription::parse(text, QStringLiteral("Kavio_Setup_1.3.0.sh"), &release, &error), ok);
    // A failed parse has to leave a message and a successful one none. In failing rows sha512 and
    // size are fillers, as the fields are compared only after success.
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(release.sha512, sha512);
        QCOMPARE(release.installerSize, size);
    }
}

void TestUpdateRules::builtInKeyIsTheDevelopmentKey()
{
    const ReleaseSigner development = ReleaseSigner::developmentKey();
    QVERIFY2(development.isValid(), "KAVIO_DEV_SIGNING_KEY names no key");
    QCOMPARE(ReleaseSignature::builtInPublicKey(), development.publicKey());
    // If publicKey() gave the same bytes for every signer, the comparison above would prove
    // nothing; a freshly generated key has to differ.
    QVERIFY(ReleaseSignature::builtInPublicKey() != ReleaseSigner::generated().publicKey());
}

void TestUpdateRules::versions_data()
{
    // offered, this client's, newest installed before (empty: none)
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("newer patch") << QStringList{"1.2.6", "1.2.5", ""} << true;
    // Parts compare as numbers, 10 above 9; as text, "1.10.0" would sort before "1.9.9".
    QTest::newRow("1.10.0 is newer than 1.9.9") << QStringList{"1.10.0", "1.9.9", ""} << true;
    QTest::newRow("1.9.9 is older than 1.10.0") << QStringList{"1.9.9", "1.10.0", ""} << false;
    QTest::newRow("same version") << QStringList{"1.2.5", "1.2.5", ""} << false;
    QTest::newRow("missing part counts as 0") << QStringList{"1.3", "1.3.0", ""} << false;
    QTest::newRow("extra part") << QStringList{"1.3.0.1", "1.3", ""} << true;
    QTest::newRow("0.0.1") << QStringList{"0.0.1", "1.2.5", ""} << false;
    QTest::newRow("older than installed before") << QStringList{"1.3.0", "1.2.5", "1.4.0"} << false;
    // The two limits differ at equality: an offer equal to the client's own version is refused,
    // but one equal to the newest installed before is accepted, so a client now at 1.2.5 can
    // return to 1.4.0.
    QTest::newRow("the version installed before, again") << QStringList{"1.4.0", "1.2.5", "1.4.0"} << true;
    QTest::newRow("damaged record counts as none") << QStringList{"1.3.0", "1.2.5", "x.y"} << true;
    QTest::newRow("suffix") << QStringList{"1.3.0-beta", "1.2.5", ""} << false;
    QTest::newRow("leading zero") << QStringList{"1.03.0", "1.2.5", ""} << false;
    QTest::newRow("empty part") << QStringList{"1..3", "1.2.5", ""} << false;
    QTest::newRow("white space") << QStringList{" 1.3.0", "1.2.5", ""} << false;
    QTest::newRow("sign") << QStringList{"+2.0.0", "1.2.5", ""} << false;
    QTest::newRow("too many parts") << QStringList{"1.2.3.4.5", "1.2.5", ""} << false;
    // Ten digits would still fit into a 32-bit int here, so the limit is on the length of a part,
    // not on overflow.
    QTest::newRow("too many digits") << QStringList{"1234567890.0", "1.2.5", ""} << false;
    QTest::newRow("not a number") << QStringList{"latest", "1.2.5", ""} << false;
    QTest::newRow("empty") << QStringList{"", "1.2.5", ""} << false;
    QTest::newRow("own version malformed") << QStringList{"9.0.0", "dev", ""} << false;
}

void TestUpdateRules::versions()
{
    QFETCH(QStringList, versions);
    QFETCH(bool, allowed);
    // versionRefusal returns the reason for a refusal; an empty one lets the update go ahead.
    QCOMPARE(UpdateRules::versionRefusal(versions.at(0), versions.at(1), versions.at(2)).isEmpty(), allowed);
}

QTEST_GUILESS_MAIN(TestUpdateRules)

#include "tst_updaterules.moc"
