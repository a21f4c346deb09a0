// The local cloud's log: repeated lines of one kind summed up per window, and the log file rotated.

#include "logsink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the log limiter and the file sink with made-up lines and checks what gets through. The
// limiter tests pass the time in as a plain number, so a window of seconds runs without waiting;
// held-back lines come back as summaries, either from asking for what is due or through the list
// handed to each admission. The rotation test writes real files in a temporary directory and
// inspects them once the sink is gone.
QStringList repeated(int count, const QString& line)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << line;
    }
    return lines;
}

// i written in letters, so that lines told apart by it are of different kinds.
QString letters(int i)
{
    QString text;
    do {
        text.prepend(QChar('a' + i % 26));
        i /= 26;
    } while (i > 0);
    return text;
}

} // namespace

class TestDevCloudLog : public QObject
{
    Q_OBJECT

private slots:
    void repeatsAreSummedUp_data();
    void repeatsAreSummedUp();
    void kindsAreFollowedWithinABound();
    void fileIsRotated();
};

void TestDevCloudLog::repeatsAreSummedUp_data()
{
    QTest::addColumn<QStringList>("lines"); // one line a millisecond, within one window
    QTest::addColumn<int>("written");
    QTest::addColumn<QStringList>("summaries"); // at the window's end
    const QStringList flood = repeated(9999, QStringLiteral("malformed touch dropped"));
    // The summary counts only the lines held back: 9,999 less the 5 written leaves 9,994.
    QTest::newRow("a flood") << flood << LogLimiter::kBurst
                             << QStringList{QStringLiteral(
                                    "… and 9,994 more in the last 10 s: malformed touch dropped")};
    // Exactly the burst: the last line still passes, so nothing is held back and no summary may
    // appear.
    QTest::newRow("a few: nothing to sum up")
        << repeated(LogLimiter::kBurst, QStringLiteral("x")) << LogLimiter::kBurst << QStringList();
    QStringList numbered;
    for (int i = 0; i < 8; ++i) {
        // Gives "frame 0 of 90 skipped", then "frame 1 of 97 skipped". The summary quotes the
        // first line of the kind.
        numbered << QStringLiteral("frame %1 of 9%2 skipped").arg(i).arg(i * 7);
    }
    QTest::newRow("numbers do not make a kind")
        << numbered << LogLimiter::kBurst
        << QStringList{QStringLiteral("… and 3 more in the last 10 s: frame 0 of 90 skipped")};
    QStringList kinds;
    for (int i = 0; i < 8; ++i) {
        // Interleaved, 8 of each: 5 of each are written and 3 held back, so a shared count would
        // fail here.
        kinds << QStringLiteral("a") << QStringLiteral("b");
    }
    QTest::newRow("each kind has its own count")
        << kinds << 2 * LogLimiter::kBurst
        << QStringList{QStringLiteral("… and 3 more in the last 10 s: a"),
                       QStringLiteral("… and 3 more in the last 10 s: b")};
}

void TestDevCloudLog::repeatsAreSummedUp()
{
    QFETCH(QStringList, lines);
    QFETCH(int, written);
    QFETCH(QStringList, summaries);
    LogLimiter limiter;
    int admitted = 0;
    QStringList due;
    for (int i = 0; i < lines.size(); ++i) {
        // The index doubles as the clock in milliseconds.
        admitted += limiter.admit(QStringLiteral("kavio.test"), lines[i], i, &due) ? 1 : 0;
        QVERIFY(due.isEmpty());
    }
    QCOMPARE(admitted, written);
    // Counted from past the last line, so that a window opened by a later line, such as "b" at 1
    // ms, has also run out.
    const qint64 end = LogLimiter::kWindowMs + lines.size();
    QStringList ended = limiter.due(end);
    // Sorted so that the comparison doesn't depend on the order in which kinds are reported.
    ended.sort();
    QCOMPARE(ended, summaries);
    // A new window writes the kind again.
    QVERIFY(limiter.admit(QStringLiteral("kavio.test"), lines.first(), end, &due));
    // The summaries were already taken above and must not come a second time.
    QVERIFY(due.isEmpty());
}

void TestDevCloudLog::kindsAreFollowedWithinABound()
{
    LogLimiter limiter;
    QStringList due;
    for (int i = 0; i < LogLimiter::kBurst + 2; ++i) {
        limiter.admit(QStringLiteral("kavio.test"), QStringLiteral("the first kind"), 0, &due);
    }
    // Unlike kinds beyond the bound sum up the oldest window early instead of growing without end.
    QStringList early;
    // With the first kind this makes one more than the bound. The first kind's window, opened at
    // 0, is the oldest, and 2 of its lines were held back.
    for (int i = 0; i < LogLimiter::kMaxKinds; ++i) {
        QVERIFY(limiter.admit(QStringLiteral("kavio.test"), QStringLiteral("kind ") + letters(i), 1, &due));
        early += due;
    }
    QCOMPARE(early, QStringList{QStringLiteral("… and 2 more in the last 10 s: the first kind")});
}

void TestDevCloudLog::fileIsRotated()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("devcloud.log"));
    constexpr qint64 kCap = 64 * 1024;
    {
        // The inner block destroys the sink before the files are examined.
        LogSink sink(kCap);
        QString error;
        QVERIFY(sink.openFile(path, &error));
        const QMessageLogContext context(nullptr, 0, nullptr, "kavio.test");
        // Lines of many kinds, so that none is held back: ten files' worth.
        for (int i = 0; i < 10 * int(kCap / 64); ++i) {
            sink.write(QtWarningMsg, context,
                       QStringLiteral("line %1 ").arg(letters(i)) + QString(40, QLatin1Char('.')));
        }
    }
    for (const QString& name : {path, path + ".1", path + ".2", path + ".3"}) {
        QVERIFY2(QFile::exists(name), qPrintable(name));
        QVERIFY(QFileInfo(name).size() <= kCap);
        // Checked on the rotated files too: neither group nor others may read any of them.
        QCOMPARE(QFile(name).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }
    QVERIFY(!QFile::exists(path + ".4"));
    QFile newest(path);
    QVERIFY(newest.open(QIODevice::ReadOnly));
    QVERIFY(newest.readAll().endsWith("...\n"));
}

QTEST_GUILESS_MAIN(TestDevCloudLog)
#include "tst_devcloudlog.moc"
