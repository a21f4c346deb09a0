// The client's packages as built by cpack from this build: the Debian package's metadata, contents,
// dependencies and desktop entry, what lintian, desktop-file-validate and appstreamcli say of them,
// that a second build gives the same bytes, a dpkg install and removal (as root, in a private dpkg
// root), and the self-extracting installer, which lays out the same tree as the package and
// `cmake --install` and removes exactly that again.

#include "packagebuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <algorithm>

#include <unistd.h>

namespace {

// The outcome of a child process. The default of -1 marks one that did not start, crashed or ran
// out of time, so it never passes for the 0, 1 or 2 the tests compare with.
struct Run
{
    int exitCode = -1;
    QByteArray out;
};

// Runs a program to its end and blocks meanwhile. It sets no working folder and no environment, so
// the child inherits those of the test process.
Run run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    // Standard error lands in `out` too, so tests find a message whichever stream it was printed
    // on, and a failed check can show the whole output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    // Ends the child's input once `input` is written. Without it, a program that reads standard
    // input would wait until the time limit.
    process.closeWriteChannel();
    // Two minutes at most. waitForFinished() is also false when the program could not be started.
    // What was printed so far is dropped, and QProcess's destructor kills a child that still runs.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return Run{};
    }
    return Run{process.exitCode(), process.readAll()};
}

// The per-user installer's record of what it wrote.
const QString kRecord = QStringLiteral("lib/kavio/.installed");

// Every file and link below `root`, relative to it, sorted; the installer's record left out.
QStringList treeOf(const QString& root)
{
    QStringList entries;
    // System keeps links whose target is missing, and Hidden finds dot files. Folders are not
    // listed, so an empty folder makes no difference to a comparison of two trees.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = QDir(root).relativeFilePath(it.next());
        if (entry != kRecord) {
            entries << entry;
        }
    }
    // The file system hands out entries in no fixed order. Sorting lets two trees be compared as
    // plain lists.
    entries.sort();
    return entries;
}

// A file that cannot be opened reads as empty, so callers that look for a text or a line in it
// fail there rather than here.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A package built again into its own folder is byte for byte the one given.
bool rebuildsIdentically(const QString& generator, const QString& built, const QString& outDir,
                         QString* error)
{
    const QString again = PackageBuilder::build(generator, outDir, error);
    if (again.isEmpty()) {
        return false;
    }
    // The names come from the first build's folder and are looked up unchanged in the second.
    // `*.*deb` matches both .deb and .ddeb, so the debug symbols are compared along with the
    // package.
    for (const QString& name :
         QDir(QFileInfo(built).path())
             .entryList({QStringLiteral("*.*deb"), QStringLiteral("*.sh")}, QDir::Files)) {
        if (contentsOf(QFileInfo(built).path() + QLatin1Char('/') + name) !=
            contentsOf(outDir + QLatin1Char('/') + name)) {
            *error = name + QStringLiteral(" differs between two builds");
            return false;
        }
    }
    return true;
}

} // namespace

// initTestCase() builds both packages once and unpacks the Debian one; the other tests only read
// these results and install into temporary folders of their own. If it fails, Qt Test runs none of
// them.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void debianPackageDeclaresAndHolds();
    void checkersFindNothing();
    void packagesAreReproducible();
    void dpkgInstallsAndRemoves();
    void installerLaysOutTheSameTree();
    void installerRemovesWhatItInstalled();
    void installerSaysWhenThePrefixIsNotWritable();
    void installerRefusesBadOptions_data();
    void installerRefusesBadOptions();

private:
    // Holds the packages, the unpacked tree and the second builds, each in a subfolder, and
    // deletes them when the test object goes.
    QTemporaryDir m_work;
    QString m_deb;
    QString m_installer;
    // The reference that the installer's and cmake's trees are compared with, sorted by treeOf().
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
    const QString unpacked = m_work.filePath(QStringLiteral("unpacked"));
    // `-x` only extracts the files: it runs no maintainer scripts, records nothing in a package
    // database and needs no root.
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, unpacked}).exitCode, 0);
    // Starting at /usr makes the entries relative to a prefix: usr/bin/kavio is listed as
    // bin/kavio, just as below an installer's --prefix.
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
    // Skips the eight characters of "Depends:" and folds line breaks and runs of blanks into
    // single spaces, so that the list can be split at its commas.
    const QByteArray depends = fields.out.mid(fields.out.indexOf("Depends:") + 8).simplified();
    // The libraries of the Qt the client was built with, and the plug-ins that device sound and the
    // camera load at run time, which no linked library names (Qt 6 ships them in its Multimedia
    // library's package).
    const QByteArray qt = QByteArray::number(QLibraryInfo::version().majorVersion());
    // With Qt 6 this gives libqt6multimedia6; only Qt 5 has the plug-ins in a package of their
    // own.
    const QByteArray mediaPlugins =
        qt == "5" ? "libqt5multimedia5-plugins" : "libqt" + qt + "multimedia" + qt;
    // Names are searched as parts of the whole field, so a library matches whatever version number
    // its package name ends in, as libavcodec does.
    for (const QByteArray& needed :
         {"libqt" + qt + "webenginewidgets" + qt, "libqt" + qt + "widgets" + qt, mediaPlugins,
          QByteArray("libsodium"), QByteArray("libyaml-cpp"), QByteArray("libavcodec"),
          QByteArray("libswscale"), QByteArray("gstreamer1.0-plugins-good"),
          QByteArray("gstreamer1.0-plugins-base")}) {
        QVERIFY2(depends.contains(needed), needed.constData());
    }
    // Each dependency (its first alternative) is a package this machine has, so dpkg can satisfy it.
    for (const QByteArray& dependency : depends.split(',')) {
        // For "libfoo1 (>= 2.0) | libbar1", the part before the first blank is libfoo1. The split
        // at '|' handles alternatives written without blanks, such as "libfoo1|libbar1".
        const QByteArray name = dependency.trimmed().split(' ').value(0).split('|').value(0).trimmed();
        const Run status =
            run(QStringLiteral("dpkg-query"),
                {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QString::fromLatin1(name)});
        // All three words count: a package that was removed but left its configuration behind is
        // still known to dpkg-query, with another status.
        QVERIFY2(status.out.contains("install ok installed"), name.constData());
    }

    for (const char* file :
         {"lib/kavio/kavio", "bin/kavio", "share/applications/org.kavio.Kavio.desktop",
          "share/metainfo/org.kavio.Kavio.metainfo.xml",
          "share/icons/hicolor/scalable/apps/org.kavio.Kavio.svg",
          "share/icons/hicolor/16x16/apps/org.kavio.Kavio.png",
          "share/icons/hicolor/512x512/apps/org.kavio.Kavio.png", "share/man/man1/kavio.1.gz",
          "share/doc/kavio/copyright", "share/doc/kavio/changelog.gz", "lib/kavio/res/html/kavio/index.html",
          "lib/kavio/res/translations/kavio/zh_CN.qm"}) {
        QVERIFY2(m_debTree.contains(QLatin1String(file)), file);
    }
    // Neither the development server nor a test program may end up in the package, under any
    // folder.
    for (const QString& file : m_debTree) {
        QVERIFY2(!file.contains(QLatin1String("devcloud")) && !file.contains(QLatin1String("tst_")),
                 qPrintable(file));
    }
    const QString unpacked = m_work.filePath(QStringLiteral("unpacked/usr"));
    // symLinkTarget() resolves a relative link against the link's own folder. A link to the
    // absolute /usr/lib/kavio/kavio would fail here, and would also break below any other prefix.
    QCOMPARE(QFile::symLinkTarget(unpacked + QStringLiteral("/bin/kavio")),
             QFileInfo(unpacked + QStringLiteral("/lib/kavio/kavio")).absoluteFilePath());
    QVERIFY(QFileInfo(unpacked + QStringLiteral("/lib/kavio/kavio")).isExecutable());

    const QList<QByteArray> lines =
        contentsOf(unpacked + QStringLiteral("/share/applications/org.kavio.Kavio.desktop")).split('\n');
    // The group header has to be the very first line. A file that could not be read yields one
    // empty line and fails here.
    QCOMPARE(lines.value(0), QByteArray("[Desktop Entry]"));
    // Whole lines are compared, so a translated "Name[...]=" line cannot stand in for the plain
    // Name.
    for (const char* line :
         {"Type=Application", "Name=Kavio", "Exec=kavio", "Icon=org.kavio.Kavio", "Terminal=false"}) {
        QVERIFY2(lines.contains(line), line);
    }
    // A name and a comment in every language the client ships a translation for.
    for (const QString& translation : QDir(unpacked + QStringLiteral("/lib/kavio/res/translations/kavio"))
                                          .entryList({QStringLiteral("*.qm")}, QDir::Files)) {
        // English needs no translated entry, since the plain Name and Comment serve it.
        if (translation.startsWith(QLatin1String("en_"))) {
            continue;
        }
        // Cuts off ".qm". Chinese keeps its region, so zh_CN.qm looks for Name[zh_CN]=, while a
        // file called de_DE.qm would look for Name[de]=.
        QByteArray language = translation.chopped(3).toLatin1();
        if (!language.startsWith("zh_")) {
            language = language.left(language.indexOf('_'));
        }
        for (const char* key : {"Name[", "Comment["}) {
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QByteArray& line) {
                                     return line.startsWith(QByteArray(key) + language + "]=");
                                 }),
                     (QByteArray(key) + language).constData());
        }
    }
}

void TestPackage::checkersFindNothing()
{
    const QString unpacked = m_work.filePath(QStringLiteral("unpacked/usr"));
    const Run desktop = run(QStringLiteral("desktop-file-validate"),
                            {unpacked + QStringLiteral("/share/applications/org.kavio.Kavio.desktop")});
    // Exit code 0 is not enough: the validator must also print nothing, so a mere hint fails the
    // test.
    QVERIFY2(desktop.exitCode == 0 && desktop.out.isEmpty(), desktop.out.constData());
    const Run metainfo = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              unpacked + QStringLiteral("/share/metainfo/org.kavio.Kavio.metainfo.xml")});
    QVERIFY2(metainfo.exitCode == 0, metainfo.out.constData());
    // The skip comes after the desktop entry and the metainfo were checked, so those two checks
    // hold for sanitizer builds as well.
    if (qEnvironmentVariable("KAVIO_SANITIZED") == QLatin1String("ON")) {
        QSKIP("a sanitizer build is not what the package ships: lintian judges the release build");
    }
    // The debug symbols' package lies beside the main one: kavio_1_amd64.deb becomes
    // kavio-dbgsym_1_amd64.ddeb. Only the file name is rewritten, so a folder with a similar name
    // stays as it is.
    const QString ddeb = QFileInfo(m_deb).path() + QStringLiteral("/") +
                         QFileInfo(m_deb)
                             .fileName()
                             .replace(QStringLiteral("kavio_"), QStringLiteral("kavio-dbgsym_"))
                             .replace(QStringLiteral(".deb"), QStringLiteral(".ddeb"));
    QVERIFY2(QFile::exists(ddeb), qPrintable(ddeb));
    const Run lintian = run(QStringLiteral("lintian"),
                            {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), m_deb, ddeb});
    QByteArray findings;
    // Collects errors and warnings only; lintian's lower levels, such as "I: ", do not fail the
    // test. The exit code is checked as well, which catches a lintian that did not run at all.
    for (const QByteArray& line : lintian.out.split('\n')) {
        if (line.startsWith("E: ") || line.startsWith("W: ")) {
            findings += line + '\n';
        }
    }
    QVERIFY2(lintian.exitCode == 0 && findings.isEmpty(), lintian.out.constData());
}

// The second builds go into new folders, because the first ones are what they are compared with
// and what later tests install.
void TestPackage::packagesAreReproducible()
{
    QString error;
    QVERIFY2(rebuildsIdentically(QStringLiteral("DEB"), m_deb, m_work.filePath(QStringLiteral("deb-again")),
                                 &error),
             qPrintable(error));
    QVERIFY2(rebuildsIdentically(QStringLiteral("STGZ"), m_installer,
                                 m_work.filePath(QStringLiteral("stgz-again")), &error),
             qPrintable(error));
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
    for (const char* dir : {"info", "updates", "triggers"}) {
        QVERIFY(QDir().mkpath(admin + QLatin1Char('/') + QLatin1String(dir)));
    }
    // Opening for writing creates the files empty. An empty status file is a database in which
    // nothing is installed yet.
    for (const char* file : {"status", "available"}) {
        QFile f(admin + QLatin1Char('/') + QLatin1String(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("var/log"))));
    const QStringList base{QStringLiteral("--root=") + root.path(), QStringLiteral("--log=/dev/null")};
    // The dependencies live in the machine's database, checked above, not in this one.
    const Run install = run(QStringLiteral("dpkg"), base + QStringList{QStringLiteral("--force-depends"),
                                                                       QStringLiteral("-i"), m_deb});
    QVERIFY2(install.exitCode == 0, install.out.constData());
    QVERIFY(run(QStringLiteral("dpkg"), base + QStringList{QStringLiteral("-s"), QStringLiteral("kavio")})
                .out.contains("Status: install ok installed"));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("usr/lib/kavio/kavio"))).isExecutable());
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("usr/share/applications/org.kavio.Kavio.desktop"))));

    const Run remove =
        run(QStringLiteral("dpkg"), base + QStringList{QStringLiteral("-r"), QStringLiteral("kavio")});
    QVERIFY2(remove.exitCode == 0, remove.out.constData());
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("usr/lib/kavio/kavio"))));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("usr/bin/kavio"))));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("usr/share/applications/org.kavio.Kavio.desktop"))));
}

void TestPackage::installerLaysOutTheSameTree()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    // --no-launch keeps the installer from starting the client when it is done. The prefix is a
    // separate argument here and `--prefix=` in the second run, so both spellings are exercised.
    const Run install = run(QStringLiteral("/bin/sh"), {m_installer, QStringLiteral("--prefix"),
                                                        prefix.path(), QStringLiteral("--no-launch")});
    QVERIFY2(install.exitCode == 0, install.out.constData());
    QCOMPARE(treeOf(prefix.path()), m_debTree);
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("lib/kavio/kavio"))).isExecutable());
    // Unlike the package's plain Exec=kavio, the entry written for a prefix holds the program's
    // absolute path in quotes.
    QVERIFY(contentsOf(prefix.filePath(QStringLiteral("share/applications/org.kavio.Kavio.desktop")))
                .contains("Exec=\"" + prefix.filePath(QStringLiteral("lib/kavio/kavio")).toUtf8() + '"'));
    // Qt keeps one hex digit each for owner, current user, group and others, so 0x7755 is what
    // chmod calls 755.
    QCOMPARE(QFileInfo(m_installer).permissions() & 0x7777, QFile::Permissions(0x7755));
    QDirIterator it(prefix.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // permissions() follows links. bin/kavio would be judged by the mode of the program it
        // points to, 0755, where 0644 is expected for its own path.
        if (entry.isSymLink()) {
            continue;
        }
        const bool program = entry.isDir() || entry.filePath().endsWith(QLatin1String("lib/kavio/kavio"));
        // The mask drops the owner digit and leaves user, group and others. Folders and the client
        // itself must be 755 and every other file 644, the hidden installation record included.
        QCOMPARE(int(entry.permissions() & 0x0777), program ? 0x0755 : 0x0644);
    }

    // A second run replaces the installation as a whole and leaves no staging folder.
    QVERIFY(QFile(prefix.filePath(QStringLiteral("lib/kavio/stale"))).open(QIODevice::WriteOnly));
    QCOMPARE(run(QStringLiteral("/bin/sh"),
                 {m_installer, QStringLiteral("--prefix=") + prefix.path(), QStringLiteral("--no-launch")})
                 .exitCode,
             0);
    // Equal lists mean that the planted lib/kavio/stale is gone, because any extra file would show
    // up here.
    QCOMPARE(treeOf(prefix.path()), m_debTree);

    QTemporaryDir installed;
    QVERIFY(installed.isValid());
    // The third way to lay out the files, straight from the build folder. It needs KAVIO_BUILD_DIR
    // in the environment.
    const Run cmake =
        run(QStringLiteral("cmake"), {QStringLiteral("--install"), qEnvironmentVariable("KAVIO_BUILD_DIR"),
                                      QStringLiteral("--prefix"), installed.path()});
    QVERIFY2(cmake.exitCode == 0, cmake.out.constData());
    QCOMPARE(treeOf(installed.path()), m_debTree);
}

void TestPackage::installerRemovesWhatItInstalled()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    // Someone else's files beside the installation, in folders the installer also writes to.
    const QStringList foreign{QStringLiteral("bin/other"), QStringLiteral("share/applications/other.desktop"),
                              QStringLiteral("lib/kavio-notes.txt")};
    // lib/kavio-notes.txt begins like the installer's own folder lib/kavio, so a removal that went
    // by the start of the path would take it too.
    for (const QString& file : foreign) {
        QVERIFY(QDir().mkpath(QFileInfo(prefix.filePath(file)).path()));
        QFile f(prefix.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QStringList install{m_installer, QStringLiteral("--prefix"), prefix.path(),
                              QStringLiteral("--no-launch")};
    QCOMPARE(run(QStringLiteral("/bin/sh"), install).exitCode, 0);
    QVERIFY(QFile::exists(prefix.filePath(kRecord)));
    // Installs over the first installation, so the uninstall below has to undo a repeated run as
    // completely as a single one.
    QCOMPARE(run(QStringLiteral("/bin/sh"), install).exitCode, 0);

    const Run uninstall = run(QStringLiteral("/bin/sh"), {m_installer, QStringLiteral("--uninstall"),
                                                          QStringLiteral("--prefix=") + prefix.path()});
    QVERIFY2(uninstall.exitCode == 0, uninstall.out.constData());
    // treeOf() returns its list sorted, which puts lib/kavio-notes.txt before
    // share/applications/other.desktop; the expected list needs the same order.
    QStringList expected = foreign;
    expected.sort();
    QCOMPARE(treeOf(prefix.path()), expected);
    // The folders it made for itself are gone with it.
    QVERIFY(!QFileInfo::exists(prefix.filePath(QStringLiteral("share/icons"))));
    QVERIFY(!QFileInfo::exists(prefix.filePath(QStringLiteral("lib/kavio"))));

    // With nothing left to remove, the uninstall must report a failure and say why, not pass
    // silently.
    const Run again = run(QStringLiteral("/bin/sh"), {m_installer, QStringLiteral("--uninstall"),
                                                      QStringLiteral("--prefix=") + prefix.path()});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.out.contains("no installation"), again.out.constData());
}

void TestPackage::installerSaysWhenThePrefixIsNotWritable()
{
    // A folder the installer's user may not write to: root writes everywhere, so as root the
    // installer runs as nobody, on a copy it can read.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // QTemporaryDir creates its folder for the owner alone. Opened to 755, it lets nobody reach
    // the script while only the owner can write.
    QVERIFY(QFile::setPermissions(scratch.path(), QFile::Permissions(0x7755)));
    const QString installer = scratch.filePath(QStringLiteral("setup.sh"));
    QVERIFY(QFile::copy(m_installer, installer));
    const QString locked = scratch.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    // The prefix itself does not exist yet. The installer has to find that its parent `locked`
    // cannot be written to, and the message must name that parent.
    QStringList command{QStringLiteral("/bin/sh"), installer, QStringLiteral("--prefix"),
                        locked + QStringLiteral("/kavio"), QStringLiteral("--no-launch")};
    if (::geteuid() == 0) {
        // setpriv takes its own options first and then the command to run. Clearing the groups
        // drops root's supplementary ones, which could still grant access.
        command = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                              QStringLiteral("--clear-groups")} +
                  command;
        command.prepend(QStringLiteral("setpriv"));
    } else {
        // Read and enter for everyone, write for no one, the owner included.
        QVERIFY(QFile::setPermissions(locked, QFile::Permissions(0x5555)));
    }
    // The list is passed by reference, so run() sees it without the element taken off: the program
    // is setpriv or /bin/sh, and the rest are its arguments.
    const Run result = run(command.takeFirst(), command);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(locked.toUtf8() + " is not writable"), result.out.constData());
    QVERIFY(QDir(locked).isEmpty());
}

// Each row is one run of installerRefusesBadOptions(). Code 2 stands for a command line that is
// refused, 1 for a valid one that cannot be carried out, and 0 for the help text.
void TestPackage::installerRefusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2;
    QTest::newRow("relative prefix") << QStringList{"--prefix", "relative/dir"} << 2;
    QTest::newRow("prefix without folder") << QStringList{"--prefix"} << 2;
    // The value starts with a digit but goes on with shell syntax, so a check of its beginning
    // alone would let it through.
    QTest::newRow("wait for a non-number") << QStringList{"--no-launch", "--wait-pid", "1;rm"} << 2;
    // /dev/null is not a folder, so nothing can be created below it, not even by root.
    QTest::newRow("prefix below a file") << QStringList{"--prefix", "/dev/null/kavio", "--no-launch"} << 1;
}

void TestPackage::installerRefusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir scratch;
    const Run result = run(QStringLiteral("/bin/sh"), QStringList{m_installer} + arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.out.isEmpty());
    if (exitCode == 0) {
        // The help must be the usage text alone; "set -" in it would be shell code printed along
        // with it.
        QVERIFY2(result.out.startsWith("Usage: ") && !result.out.contains("set -") &&
                     result.out.contains("--uninstall"),
                 result.out.constData());
    }
    // The child shares the test's working folder, so a relative prefix that was accepted would
    // show up under this same path.
    QVERIFY2(!QFile::exists(QStringLiteral("relative/dir")), "a refused run wrote nothing");
}

// Creates a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestPackage)

#include "tst_package.moc"
