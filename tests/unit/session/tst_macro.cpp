/*
 * Checks that a macro survives being written as JSON and read again, that a load refuses broken
 * input, and that the recorder and the player both lift what is still held at their end. One valid
 * four-step macro is the base for the refusals: after the first three rows, which are raw bytes, a
 * row changes one member of it or appends one step. The recorder's result goes through the same
 * writer and parser, while the player runs on the event loop and is judged by the order of its
 * signals.
 */
#include "session/macroformat.h"
#include "session/macroplayer.h"
#include "session/macrorecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each point is an [x, y] pair given as fractions of the screen, not pixels; an empty list is what
// a lift carries.
QJsonObject touch(double at, int action, const QJsonArray& points)
{
    return {{"at", at}, {"kind", "touch"}, {"action", action}, {"points", points}};
}

// The refusal rows rely on these times: the last step is at 300 and the duration is 500, so a step
// appended at 400 is in order and in range, and only its own defect can fail the load.
QJsonObject validMacro()
{
    return {{"format", "kavio-macro"},
            {"version", 1},
            {"name", "tap"},
            {"duration", 500},
            {"saved", 1700000000000.0},
            {"steps", QJsonArray{touch(0, 0, QJsonArray{QJsonArray{0.5, 0.25}}),
                                 QJsonObject{{"at", 100}, {"kind", "text"}, {"text", "hi"}},
                                 QJsonObject{{"at", 200}, {"kind", "key"}, {"action", 3}, {"code", 172}},
                                 touch(300, 1, QJsonArray{})}}};
}

QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The macro format (what it keeps through a save and a load, what a load refuses), the recorder's
// and the player's ends.
class MacroTest : public QObject
{
    Q_OBJECT

private slots:
    void savedMacroReadsBackTheSame();
    void loadRefusesTextOutsideTheBounds_data();
    void loadRefusesTextOutsideTheBounds();
    void recorderLiftsWhatIsDownAtTheStop();
    void playerRepeatsRunsAndLiftsAtTheEnd();
};

void MacroTest::savedMacroReadsBackTheSame()
{
    const MacroFormat::Result read = MacroFormat::parse(text(validMacro()));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.macro.steps.size(), 4);
    // 0.5 and 0.25 are exact in binary, so the comparison does not depend on how the numbers are
    // printed.
    QCOMPARE(read.macro.steps.at(0).points, QVector<QPointF>{QPointF(0.5, 0.25)});
    QCOMPARE(read.macro.steps.at(1).text, QStringLiteral("hi"));
    QCOMPARE(read.macro.steps.at(2).code, 172);
    // The first read is checked against known values and this one against the first, so a field
    // dropped by the writer shows up here.
    const MacroFormat::Result again = MacroFormat::parse(MacroFormat::toText(read.macro));
    QVERIFY(again.ok());
    QCOMPARE(again.macro.name, read.macro.name);
    QCOMPARE(again.macro.durationMs, read.macro.durationMs);
    // This time needs more than 32 bits but is well below 2^53, so a JSON number holds it exactly;
    // narrowing it to an int on the way would fail here.
    QCOMPARE(again.macro.savedAtMs, qint64(1700000000000));
    QCOMPARE(again.macro.steps, read.macro.steps);
}

void MacroTest::loadRefusesTextOutsideTheBounds_data()
{
    QTest::addColumn<QByteArray>("input");
    // Inserting under an existing name replaces the value, so the rest of the object stays valid.
    const auto with = [](const char* member, const QJsonValue& value) {
        QJsonObject object = validMacro();
        object.insert(QLatin1String(member), value);
        return text(object);
    };
    const auto withStep = [&with](const QJsonObject& step) {
        QJsonArray steps = validMacro().value("steps").toArray();
        steps.append(step);
        return with("steps", steps);
    };
    // The loop includes its upper bound and so makes one point more than the limit; each point is
    // valid by itself.
    QJsonArray tooMany;
    for (int i = 0; i <= MacroFormat::kMaxPointers; ++i) {
        tooMany.append(QJsonArray{0.1, 0.1});
    }
    QTest::newRow("not JSON") << QByteArray("{\"format\":");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("too large") << QByteArray(MacroFormat::kMaxBytes + 1, ' ');
    QTest::newRow("another format") << with("format", "scheme");
    QTest::newRow("a later version") << with("version", MacroFormat::kVersion + 1);
    QTest::newRow("version as text") << with("version", "1");
    QTest::newRow("empty name") << with("name", "  ");
    QTest::newRow("long name") << with("name", QString(MacroFormat::kMaxNameLength + 1, 'n'));
    QTest::newRow("negative duration") << with("duration", -1);
    QTest::newRow("negative save time") << with("saved", -5);
    QTest::newRow("steps not a list") << with("steps", QJsonObject());
    // 250 is within the duration but earlier than the step at 300 before it.
    QTest::newRow("time goes back") << withStep(touch(250, 0, QJsonArray{QJsonArray{0.1, 0.1}}));
    // 600 keeps the order but lies past the duration of 500.
    QTest::newRow("time past the duration") << withStep(touch(600, 0, QJsonArray{QJsonArray{0.1, 0.1}}));
    QTest::newRow("fractional time") << withStep(touch(400.5, 1, QJsonArray{}));
    QTest::newRow("unknown kind") << withStep(QJsonObject{{"at", 400}, {"kind", "scroll"}});
    QTest::newRow("unknown touch action") << withStep(touch(400, 3, QJsonArray{QJsonArray{0.1, 0.1}}));
    QTest::newRow("pointer off the screen") << withStep(touch(400, 2, QJsonArray{QJsonArray{1.2, 0.1}}));
    QTest::newRow("pointer not a pair") << withStep(touch(400, 2, QJsonArray{QJsonArray{0.1}}));
    // A press needs at least one point, whereas the lift that ends validMacro() is accepted with
    // none.
    QTest::newRow("press without pointers") << withStep(touch(400, 0, QJsonArray{}));
    QTest::newRow("too many pointers") << withStep(touch(400, 2, tooMany));
    QTest::newRow("empty text") << withStep(QJsonObject{{"at", 400}, {"kind", "text"}, {"text", ""}});
    QTest::newRow("long text") << withStep(
        QJsonObject{{"at", 400}, {"kind", "text"}, {"text", QString(MacroFormat::kMaxTextLength + 1, 'x')}});
    // Zero is a valid action for a touch but not for a key, so the check has to depend on the
    // kind.
    QTest::newRow("unknown key action")
        << withStep(QJsonObject{{"at", 400}, {"kind", "key"}, {"action", 0}, {"code", 4}});
    QTest::newRow("key code out of range")
        << withStep(QJsonObject{{"at", 400}, {"kind", "key"}, {"action", 1}, {"code", 70000}});
}

void MacroTest::loadRefusesTextOutsideTheBounds()
{
    QFETCH(QByteArray, input);
    const MacroFormat::Result read = MacroFormat::parse(input);
    QVERIFY(!read.ok());
    // A refused load hands back no steps, even where four good ones come before the bad one.
    QVERIFY(read.macro.steps.isEmpty());
}

void MacroTest::recorderLiftsWhatIsDownAtTheStop()
{
    MacroRecorder recorder;
    recorder.addTouch(0, {10}, {10}, QSize(100, 200)); // before the start: ignored
    recorder.start();
    recorder.addTouch(0, {50, 25}, {100, 50}, QSize(100, 200));
    recorder.addKey(MacroStep::kKeyPress, 6);
    const Macro macro = recorder.stop(QStringLiteral("  held  "));
    QCOMPARE(macro.name, QStringLiteral("held"));
    // Two steps were recorded; the stop adds a lift for the fingers and a release for the key.
    QCOMPARE(macro.steps.size(), 4);
    // Pixels are divided by the screen size given with them: (50, 100) on 100 x 200 is (0.5, 0.5),
    // and (25, 50) is (0.25, 0.25).
    QCOMPARE(macro.steps.at(0).points, (QVector<QPointF>{QPointF(0.5, 0.5), QPointF(0.25, 0.25)}));
    QCOMPARE(macro.steps.at(2).action, 1);
    QVERIFY(macro.steps.at(2).points.isEmpty());
    QCOMPARE(macro.steps.at(3).action, MacroStep::kKeyRelease);
    QCOMPARE(macro.steps.at(3).code, 6);
    // The steps added by the stop must also meet the parser's rules, such as times that neither go
    // back nor pass the duration.
    QVERIFY(MacroFormat::parse(MacroFormat::toText(macro)).ok());
}

// Two runs of a macro that ends with a finger and a key down play in order, and the end lifts both.
void MacroTest::playerRepeatsRunsAndLiftsAtTheEnd()
{
    Macro macro;
    macro.name = QStringLiteral("held");
    MacroStep press;
    press.action = 0;
    press.points = {QPointF(0.5, 0.5)};
    MacroStep key;
    key.atMs = 5;
    key.kind = MacroStep::Kind::Key;
    key.action = MacroStep::kKeyPress;
    key.code = 30;
    macro.steps = {press, key};
    macro.durationMs = 20;

    MacroPlayer player;
    QStringList seen;
    connect(&player, &MacroPlayer::touch, this, [&seen](int action, const QVector<QPointF>& points) {
        seen << QStringLiteral("touch %1/%2").arg(action).arg(points.size());
    });
    connect(&player, &MacroPlayer::keyPressed, this,
            [&seen](int code) { seen << QStringLiteral("press %1").arg(code); });
    connect(&player, &MacroPlayer::keyReleased, this,
            [&seen](int code) { seen << QStringLiteral("release %1").arg(code); });
    // The spy is in place before the refused play, so its final count also shows that a refusal
    // emits nothing.
    QSignalSpy playing(&player, &MacroPlayer::playingChanged);
    QVERIFY(!player.play(Macro(), 1, 1.0)); // nothing to play
    QVERIFY(player.play(macro, 2, 100.0));  // the speed is bounded, not refused
    QVERIFY(player.isPlaying());
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(player.run(), 2);
    // The lift and the release come once, after the second run, not between the runs.
    QCOMPARE(seen,
             (QStringList{"touch 0/1", "press 30", "touch 0/1", "press 30", "touch 1/0", "release 30"}));
    // One change at the start and one at the end; going from the first run to the second is not a
    // change.
    QCOMPARE(playing.size(), 2);
}

// No display is needed, but the player still needs the application's event loop for its timing.
QTEST_GUILESS_MAIN(MacroTest)
#include "tst_macro.moc"
