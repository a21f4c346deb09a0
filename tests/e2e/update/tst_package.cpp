// The client's packages as built by cpack from this build: the Debian package's metadata, contents,
// dependencies and desktop entry, a dpkg install and removal (as root, in a private dpkg root), and
// the self-extracting installer, which lays out the same tree as the package and `cmake --install`.

#include "packagebuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The default value, exit code -1 and no output, stands for a program that did not start, crashed
// or ran out of time.
struct Run
{
    int exitCode = -1;
    QByteArray out;
};

// Feeds the input and closes the write channel, so a program reading standard input sees its end
// and does not wait for more. Errors are merged into out. After a two-minute timeout the QProcess
// destructor kills the program.
Run run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return Run{};
    }
    return Run{process.exitCode(), process.readAll()};
}

// Every file and link below `root`, relative to it, sorted.
QStringList treeOf(const QString& root)
{
    QStringList entries;
    // System keeps links with a missing target in the list, and Hidden keeps dot files. Folders
    // are not listed themselves, so trees are compared by files and links alone.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << QDir(root).relativeFilePath(it.next());
    }
    entries.sort();
    return entries;
}

} // namespace

// initTestCase() builds both packages once and records the Debian tree, which later serves as the
// reference for the installer and for cmake --install. If it fails, Qt Test runs none of the
// tests.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void debianPackageDeclaresAndHolds();
    void dpkgInstallsAndRemoves();
    void installerLaysOutTheSameTree();
    void installerRefusesBadOptions_data();
    void installerRefusesBadOptions();

private:
    QTemporaryDir m_work;
    QString m_deb;
    QString m_installer;
    QStringList m_debTree; // below /usr
};

void TestPackage::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    m_deb = PackageBuilder::build(QStringLiteral("DEB"), m_work.filePath(QStringLiteral("deb")), &error);
    QVERIFY2(!m_deb.isEmpty(), qPrintable(error));
    m_installer =
        PackageBuilder::build(QStringLiteral("STGZ"), m_work.filePath(QStringLiteral("stgz")), &error);
    QVERIFY2(!m_installer.isEmpty(), qPrintable(error));
    // dpkg-deb -x only extracts, so this needs neither root nor a package database. Paths are
    // taken below usr to compare with an installation under a prefix: usr/bin/kavio becomes
    // bin/kavio.
    const QString unpacked = m_work.filePath(QStringLiteral("unpacked"));
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, unpacked}).exitCode, 0);
    m_debTree = treeOf(unpacked + QStringLiteral("/usr"));
}

void TestPackage::debianPackageDeclaresAndHolds()
{
    const Run fields =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Package"),
                                         QStringLiteral("Architecture"), QStringLiteral("Depends")});
    QCOMPARE(fields.exitCode, 0);
    QVERIFY2(fields.out.contains("Package: kavio\n"), fields.out.constData());
    QVERIFY(fields.out.contains("Architecture: amd64"));
    // Skips the 8 characters of "Depends:" and takes everything after them, so that field has to
    // be the last one printed.
    const QByteArray depends = fields.out.mid(fields.out.indexOf("Depends:") + 8).simplified();
    // Matched as substrings, so the real names may carry a version suffix.
    for (const char* needed : {"libqt5webenginewidgets5", "libqt5widgets5", "libsodium", "libyaml-cpp",
                               "libavcodec", "libswscale"}) {
        QVERIFY2(depends.contains(needed), needed);
    }
    // Each dependency (its first alternative) is a package this machine has, so dpkg can satisfy it.
    for (const QByteArray& dependency : depends.split(',')) {
        // Cuts an entry down to a bare name: "libfoo1 (>= 1.2) | libbar" gives libfoo1 at the
        // first space, and "a|b" gives a at the bar.
        const QByteArray name = dependency.trimmed().split(' ').value(0).split('|').value(0).trimmed();
        const Run status =
            run(QStringLiteral("dpkg-query"),
                {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QString::fromLatin1(name)});
        // The phrase matters, not mere presence in the database: a removed package with leftover
        // configuration is still listed, but as "deinstall ok config-files".
        QVERIFY2(status.out.contains("install ok installed"), name.constData());
    }

    for (const char* file :
         {"lib/kavio/kavio", "bin/kavio", "share/applications/kavio.desktop",
          "share/icons/hicolor/scalable/apps/kavio.svg", "lib/kavio/res/html/kavio/index.html",
          "lib/kavio/res/translations/kavio/zh_CN.qm"}) {
        QVERIFY2(m_debTree.contains(QLatin1String(file)), file);
    }
    for (const QString& file : m_debTree) {
        QVERIFY2(!file.contains(QLatin1String("devcloud")) && !file.contains(QLatin1String("tst_")),
                 qPrintable(file));
    }
    const QString unpacked = m_work.filePath(QStringLiteral("unpacked/usr"));
    // Qt reports the target as an absolute path, so this holds only for a relative link;
    // /usr/lib/kavio/kavio would point outside the unpacked folder.
    QCOMPARE(QFile::symLinkTarget(unpacked + QStringLiteral("/bin/kavio")),
             QFileInfo(unpacked + QStringLiteral("/lib/kavio/kavio")).absoluteFilePath());
    QVERIFY(QFileInfo(unpacked + QStringLiteral("/lib/kavio/kavio")).isExecutable());

    QFile desktop(unpacked + QStringLiteral("/share/applications/kavio.desktop"));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    // Whole lines are compared below, so "Exec=kavio" followed by an argument would not count.
    const QList<QByteArray> lines = desktop.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("[Desktop Entry]"));
    for (const char* line :
         {"Type=Application", "Name=Kavio", "Exec=kavio", "Icon=kavio", "Terminal=false"}) {
        QVERIFY2(lines.contains(line), line);
    }
}

void TestPackage::dpkgInstallsAndRemoves()
{
    if (::geteuid() != 0) {
        QSKIP("dpkg installs only as root");
    }
    // A private root with its own database: the machine's packages and other test runs are untouched.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString admin = root.filePath(QStringLiteral("var/lib/dpkg"));
    // dpkg expects its database folder to exist; the empty status file made below means that no
    // package is installed yet.
    for (const char* dir : {"info", "updates", "triggers"}) {
        QVERIFY(QDir().mkpath(admin + QLatin1Char('/') + QLatin1String(dir)));
    }
    for (const char* file : {"status", "available"}) {
        QFile f(admin + QLatin1Char('/') + QLatin1String(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("var/log"))));
    // --root moves both the installed files and the database under the temporary folder. Each dpkg
    // call in this test has to start with these options, or it would act on the machine's own
    // packages.
    const QStringList base{QStringLiteral("--root=") + root.path(), QStringLiteral("--log=/dev/null")};
    // The dependencies live in the machine's database, checked above, not in this one.
    const Run install = run(QStringLiteral("dpkg"), base + QStringList{QStringLiteral("--force-depends"),
                                                                       QStringLiteral("-i"), m_deb});
    QVERIFY2(install.exitCode == 0, install.out.constData());
    QVERIFY(run(QStringLiteral("dpkg"), base + QStringList{QStringLiteral("-s"), QStringLiteral("kavio")})
                .out.contains("Status: install ok installed"));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("usr/lib/kavio/kavio"))).isExecutable());
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("usr/share/applications/kavio.desktop"))));

    const Run remove =
        run(QStringLiteral("dpkg"), base + QStringList{QStringLiteral("-r"), QStringLiteral("kavio")});
    QVERIFY2(remove.exitCode == 0, remove.out.constData());
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("usr/lib/kavio/kavio"))));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("usr/bin/kavio"))));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("usr/share/applications/kavio.desktop"))));
}

void TestPackage::installerLaysOutTheSameTree()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const Run install = run(QStringLiteral("/bin/sh"), {m_installer, QStringLiteral("--prefix"),
                                                        prefix.path(), QStringLiteral("--no-launch")});
    QVERIFY2(install.exitCode == 0, install.out.constData());
    // An extra file fails this as well as a missing one.
    QCOMPARE(treeOf(prefix.path()), m_debTree);
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("lib/kavio/kavio"))).isExecutable());
    // The package's entry says plain Exec=kavio, but a prefix need not be on PATH, so this one
    // names the program by its full path, quoted to keep a path with spaces in one piece.
    QFile desktop(prefix.filePath(QStringLiteral("share/applications/kavio.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QVERIFY(desktop.readAll().contains("Exec=\"" +
                                       prefix.filePath(QStringLiteral("lib/kavio/kavio")).toUtf8() + '"'));

    // A second run replaces the installation as a whole and leaves no staging folder.
    QVERIFY(QFile(prefix.filePath(QStringLiteral("lib/kavio/stale"))).open(QIODevice::WriteOnly));
    // The planted stale file is not in m_debTree, so the comparison after this run fails if old
    // contents survive. The prefix is one argument here and two above, which covers both
    // spellings.
    QCOMPARE(run(QStringLiteral("/bin/sh"),
                 {m_installer, QStringLiteral("--prefix=") + prefix.path(), QStringLiteral("--no-launch")})
                 .exitCode,
             0);
    QCOMPARE(treeOf(prefix.path()), m_debTree);

    QTemporaryDir installed;
    QVERIFY(installed.isValid());
    // Installs from the same build folder that cpack used, so the three ways to install are held
    // to one tree.
    const Run cmake =
        run(QStringLiteral("cmake"), {QStringLiteral("--install"), qEnvironmentVariable("KAVIO_BUILD_DIR"),
                                      QStringLiteral("--prefix"), installed.path()});
    QVERIFY2(cmake.exitCode == 0, cmake.out.constData());
    QCOMPARE(treeOf(installed.path()), m_debTree);
}

// Each row is one run of installerRefusesBadOptions(): help ends with 0, a refused option with 2.
void TestPackage::installerRefusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2;
    QTest::newRow("relative prefix") << QStringList{"--prefix", "relative/dir"} << 2;
    QTest::newRow("prefix without folder") << QStringList{"--prefix"} << 2;
    // The value starts with a digit, so checking its first character alone would let it through.
    QTest::newRow("wait for a non-number") << QStringList{"--no-launch", "--wait-pid", "1;rm"} << 2;
}

void TestPackage::installerRefusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir scratch;
    const Run result = run(QStringLiteral("/bin/sh"), QStringList{m_installer} + arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.out.isEmpty());
    // run() sets no working directory, so a relative prefix would be created below the test's own
    // current folder.
    QVERIFY2(!QFile::exists(QStringLiteral("relative/dir")), "a refused run wrote nothing");
}

QTEST_GUILESS_MAIN(TestPackage)

#include "tst_package.moc"
