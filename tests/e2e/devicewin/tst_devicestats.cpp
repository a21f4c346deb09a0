/*
 * Checks the statistics overlay end to end and on its own. The first slot signs in against a local
 * cloud process and opens one streaming window, which the shortcut and click tests then share. The
 * describe tests need no window: they hand play-information JSON and a filled Figures struct to
 * the static StatsOverlay::describe and look for expected pieces in the returned text. Qt Test
 * runs the slots in declaration order, and the shortcut test relies on that, as it expects an
 * overlay nobody has shown yet.
 */
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devicewindow.h"

#include "session/singlecontroller.h"
#include "session/statsoverlay.h"
#include "session/videoview.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

constexpr int kWaitMs = 60000;
const QString kServiceId = QStringLiteral("100002");

// The number after `label` in the overlay's text, -1 when missing.
int figure(const QString& text, const QString& label)
{
    // The label is escaped, so it matches literally, and at least one space must separate it from
    // the digits: "received 30 fps" with the label "received" gives 30. Only the first match
    // counts. The -1 keeps a missing label apart from a real 0.
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(" +(\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// The statistics overlay of a real device window streaming from a kavio-devcloud: Ctrl+Alt+S and a
// click on the delay read-out toggle it; its figures follow the stream.
class DeviceStatsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The QPointer is null if the window is already gone or was never created, and deleting null
    // does nothing. Deleting here takes the window down while m_cloud still exists.
    void cleanupTestCase() { delete m_window; }
    void shortcutShowsFiguresThatMove();
    void delayReadOutClickToggles();
    void describeReadsPlayInfo_data();
    void describeReadsPlayInfo();
    void describeFollowsLanguage_data();
    void describeFollowsLanguage();

private:
    // Declared before m_cloud, so it is destroyed after it: the directory given to the cloud at
    // start outlives the process object.
    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    QPointer<SingleController> m_window;
};

void DeviceStatsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    // Signing in comes before the window is created. A failed check in this slot makes Qt Test
    // skip all the test functions, so they can use m_window without testing it.
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path());
    QVERIFY2(session.ok(), qPrintable(session.error));
    m_window = new SingleController;
    QVERIFY(devicewindow::startStreaming(m_window, kServiceId, kWaitMs));
}

void DeviceStatsTest::shortcutShowsFiguresThatMove()
{
    StatsOverlay* overlay = m_window->statsOverlay();
    QVERIFY(overlay->isHidden());
    QShortcut* shortcut = nullptr;
    for (QShortcut* s : m_window->findChildren<QShortcut*>()) {
        if (s->key() == QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)) {
            shortcut = s;
        }
    }
    QVERIFY(shortcut);
    // Emitting the signal directly tests what the shortcut is connected to without needing the
    // window to be active or to have keyboard focus.
    emit shortcut->activated();
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->geometry().intersects(m_window->videoView()->rect()));

    // A drag keeps the device painting: received and painted pictures, bit rate and the press's
    // answer all show up, and the text changes from one report to the next.
    VideoView* view = m_window->videoView();
    const QPoint from(view->width() / 2, view->height() * 3 / 4);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QString seen;
    int changes = 0;
    // At 20 ms a step this gives up after about 30 s. The first non-empty text already counts as a
    // change from the empty start, so three changes mean one first text and two updates.
    for (int step = 0; step < 1500 && changes < 3; ++step) {
        // Moves up one pixel a step for 79 pixels, then jumps back to the start, so consecutive
        // moves never repeat a position.
        const QPoint at = from + QPoint(0, -(step % 80));
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        // Runs the event loop, without which neither new frames nor overlay updates could come in
        // between the moves.
        QTest::qWait(20);
        if (overlay->text() != seen) {
            seen = overlay->text();
            ++changes;
        }
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY2(changes >= 3, qPrintable(seen));
    QTRY_VERIFY_WITH_TIMEOUT(figure(overlay->text(), QStringLiteral("received")) > 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(figure(overlay->text(), QStringLiteral("painted")) > 0, kWaitMs);
    // The leading [1-9] rejects a rate of 0 kbit/s.
    QVERIFY(overlay->text().contains(QRegularExpression(QStringLiteral("fps +[1-9]\\d* kbit/s"))));
    QVERIFY(overlay->inputToFrameMs() >= 0);
    QVERIFY(overlay->text().contains(QRegularExpression(QStringLiteral("input to frame \\d+ ms"))));
    QVERIFY(overlay->text().contains(QStringLiteral("720x1280")));
    // The decoder thread's figures are measured (a real decode takes some time).
    QVERIFY(overlay->text().contains(QRegularExpression(QStringLiteral("decode \\d+\\.\\d\\d ms"))));
    QVERIFY2(!overlay->text().contains(QStringLiteral("decode 0.00 ms")), qPrintable(overlay->text()));
    // Also proves that the line is there, since a missing label would give -1.
    QCOMPARE(figure(overlay->text(), QStringLiteral("reconnections")), 0);
}

void DeviceStatsTest::delayReadOutClickToggles()
{
    StatsOverlay* overlay = m_window->statsOverlay();
    // Works from whichever state the earlier test left; the second click restores it.
    const bool shown = overlay->isVisible();
    QTest::mouseClick(m_window->delayLabel(), Qt::LeftButton);
    QCOMPARE(overlay->isVisible(), !shown);
    QTest::mouseClick(m_window->delayLabel(), Qt::LeftButton);
    QCOMPARE(overlay->isVisible(), shown);
}

void DeviceStatsTest::describeReadsPlayInfo_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QStringList>("expected");
    // The painted, input to frame and reconnections lines come from the Figures set in
    // describeReadsPlayInfo, not from this JSON. The unsent amount is converted: 20000 / 1024 =
    // 19.5, shown as 20 KiB.
    QTest::newRow("full") << R"({"delayTime": 7, "videoLagMs": 3, "fps": 30, "bitrateKbps": 1800,
                              "width": 720, "height": 1280, "level": 2, "targetKbps": 2000,
                              "linkKbps": 7900, "queueDelayMs": 12, "senderQueueBytes": 20000})"
                          << QStringList{"received 30 fps  1800 kbit/s",
                                         "round trip 7 ms  lag 3 ms",
                                         "device target 2000 kbit/s",
                                         "link 7900 kbit/s  queue 12 ms  unsent 20 KiB",
                                         "level 2  720x1280",
                                         "painted  25 fps",
                                         "input to frame 40 ms",
                                         "reconnections 1"};
    // Level 0 reads as "fixed", and a missing bit rate reads as 0.
    QTest::newRow("fixed quality") << R"({"fps": 5, "width": 240, "height": 424, "level": 0})"
                                   << QStringList{"received 5 fps  0 kbit/s", "level fixed  240x424"};
    // Unparsable input must still give a full text with zeros, not an empty one.
    QTest::newRow("not JSON") << "{" << QStringList{"received 0 fps  0 kbit/s", "level fixed  0x0"};
}

void DeviceStatsTest::describeReadsPlayInfo()
{
    QFETCH(QString, info);
    QFETCH(QStringList, expected);
    StatsOverlay::Figures figures;
    figures.paintedFps = 25;
    figures.inputToFrameMs = 40;
    figures.decodeMs = 1.5;
    figures.convertMs = 0.25;
    figures.reconnections = 1;
    const QString text = StatsOverlay::describe(info, figures);
    // Each entry is only searched for, so the order of the lines and any further lines are not
    // checked here.
    for (const QString& line : expected) {
        QVERIFY2(text.contains(line), qPrintable(text));
    }
    QVERIFY(text.contains(QStringLiteral("decode 1.50 ms  convert 0.25 ms")));
    // With default Figures no answer time has been measured, and a dash must stand in place of a
    // number.
    QVERIFY(
        StatsOverlay::describe(info, StatsOverlay::Figures()).contains(QStringLiteral("input to frame -")));
}

void DeviceStatsTest::describeFollowsLanguage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fixed");
    // The second column is the word expected where the English text says "fixed" for level 0.
    QTest::newRow("ja_JP") << "ja_JP.qm" << QStringLiteral("固定");
    QTest::newRow("ko_KR") << "ko_KR.qm" << QStringLiteral("고정");
    QTest::newRow("zh_CN") << "zh_CN.qm" << QStringLiteral("固定");
    QTest::newRow("zh_TW") << "zh_TW.qm" << QStringLiteral("固定");
}

// Under a shipped translation no English label is left, and the figures read as in English.
void DeviceStatsTest::describeFollowsLanguage()
{
    QFETCH(QString, file);
    QFETCH(QString, fixed);
    const QString binDir = qEnvironmentVariable("KAVIO_BIN_DIR");
    if (binDir.isEmpty()) {
        QSKIP("KAVIO_BIN_DIR is set by the test run");
    }
    QTranslator translator;
    QVERIFY(translator.load(file, binDir + QStringLiteral("/res/translations/kavio")));
    // The text is translated while describe runs, so the translator has to be installed before
    // that call.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    StatsOverlay::Figures figures;
    figures.inputToFrameMs = 40;
    figures.decodeMs = 1.5;
    figures.convertMs = 0.25;
    const QString text = StatsOverlay::describe(
        R"({"delayTime": 7, "fps": 30, "bitrateKbps": 1800, "width": 720, "height": 1280, "level": 0,
            "targetKbps": 2000, "linkKbps": 7900, "queueDelayMs": 12, "senderQueueBytes": 20000})",
        figures);
    // Removed before the checks, because a failing check returns at once and would skip a removal
    // placed after them.
    QCoreApplication::removeTranslator(&translator);

    // Units such as fps, kbit/s, ms and KiB are left out of this list, since the translations keep
    // them, as the next check requires.
    const QRegularExpression english(
        QStringLiteral("received|painted|round trip|lag|target|link|queue|unsent|input to "
                       "frame|decode|convert|level|reconnections"));
    QVERIFY2(!text.contains(english), qPrintable(text));
    for (const QString& figure :
         {QStringLiteral("30 fps"), QStringLiteral("1800 kbit/s"), QStringLiteral("7 ms"),
          QStringLiteral("2000 kbit/s"), QStringLiteral("40 ms"), QStringLiteral("1.50 ms"),
          QStringLiteral("0.25 ms"), QStringLiteral("720x1280"), QStringLiteral("7900 kbit/s"),
          QStringLiteral("12 ms"), QStringLiteral("20 KiB"), fixed}) {
        QVERIFY2(text.contains(figure), qPrintable(figure + QStringLiteral(" in ") + text));
    }
    // Eight line breaks separate nine lines, so a translation that loses or adds a break fails
    // here.
    QCOMPARE(text.count(QLatin1Char('\n')), 8);
}

QTEST_MAIN(DeviceStatsTest)

#include "tst_devicestats.moc"
