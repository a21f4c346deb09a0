// The streaming library's own log file under a flood of one line: a bounded file that ends in the
// summary of what was held back.

#include "logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestLibraryLog : public QObject
{
    Q_OBJECT

private slots:
    void floodOfOneLineGivesABoundedFile();
};

void TestLibraryLog::floodOfOneLineGivesABoundedFile()
{
    QTemporaryDir dir;
    // The file goes into a fresh temporary folder, so the listing below can count on finding one
    // file.
    QVERIFY(swplay::Logger::instance().open(dir.path().toStdString(), 0));
    SWLOG_WARN("first line");
    // The size runs from 0 to 1499, so the lines differ in their digits alone and are expected to
    // count as one kind of message.
    for (int i = 0; i < 100000; ++i) {
        SWLOG_WARN("a sound packet of %d bytes does not decode: %s", i % 1500, "corrupted stream");
    }
    SWLOG_ERROR("last line");
    // close() comes before the file is read: the summary is expected behind "last line", as the
    // file's final line.
    swplay::Logger::instance().close();

    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("swplay-*.log")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(dir.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.size() < 4096);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One first line, ten flood lines let through, the error line and the summary make 13, so the
    // error stands at index 11. The summary counts 100000 - 10 = 99,990 and quotes the first flood
    // line, the one with 0 bytes.
    QCOMPARE(lines.size(), 1 + 10 + 1 + 1);
    QVERIFY(lines[0].endsWith(QLatin1String("[WARNING] first line")));
    QVERIFY(lines[11].endsWith(QLatin1String("[ERROR] last line")));
    const QRegularExpression summary(
        QStringLiteral(R"(^[\d:. -]+ \[WARNING\] \x{2026} and 99,990 more in the last \d+ s: )"
                       R"(a sound packet of 0 bytes does not decode: corrupted stream$)"));
    QVERIFY2(summary.match(lines.last()).hasMatch(), qPrintable(lines.last()));
}

QTEST_GUILESS_MAIN(TestLibraryLog)

#include "tst_librarylog.moc"
