// Parts of the streaming library without network or codec: key table, automatic quality and the
// display base's frame swap.

#include "levelcontroller.h"
#include "swplay/keyboard.h"
#include "swplay/videodisplaywinbase.h"

#include <QtTest>

class TestSwplayLogic : public QObject
{
    Q_OBJECT
private slots:
    void keyCodes_data();
    void keyCodes();
    void automaticLevel();
    void displayRejectsBadFormat();
    void displayPublishesNewestFrame();
};

void TestSwplayLogic::keyCodes_data()
{
    QTest::addColumn<int>("virtualKey");
    QTest::addColumn<int>("linuxKey");
    QTest::newRow("A") << 0x41 << 30;
    QTest::newRow("Z") << 0x5A << 44;
    QTest::newRow("M") << 0x4D << 50;
    QTest::newRow("0") << 0x30 << 11;
    QTest::newRow("1") << 0x31 << 2;
    QTest::newRow("9") << 0x39 << 10;
    QTest::newRow("F1") << 0x70 << 59;
    QTest::newRow("F10") << 0x79 << 68;
    QTest::newRow("F11") << 0x7A << 87;
    QTest::newRow("F12") << 0x7B << 88;
    QTest::newRow("Enter") << 0x0D << 28;
    QTest::newRow("Backspace") << 0x08 << 14;
    QTest::newRow("Escape") << 0x1B << 1;
    QTest::newRow("Space") << 0x20 << 57;
    QTest::newRow("Left") << 0x25 << 105;
    QTest::newRow("Up") << 0x26 << 103;
    QTest::newRow("Right") << 0x27 << 106;
    QTest::newRow("Down") << 0x28 << 108;
    QTest::newRow("Home") << 0x24 << 102;
    QTest::newRow("Page down") << 0x22 << 109;
    QTest::newRow("Delete") << 0x2E << 111;
    QTest::newRow("Insert") << 0x2D << 110;
    QTest::newRow("Numpad 0") << 0x60 << 82;
    QTest::newRow("Numpad 5") << 0x65 << 76;
    QTest::newRow("Numpad +") << 0x6B << 78;
    QTest::newRow("Numpad /") << 0x6F << 98;
    QTest::newRow("Shift") << 0x10 << 42;
    QTest::newRow("Right control") << 0xA3 << 97;
    QTest::newRow("Semicolon") << 0xBA << 39;
    QTest::newRow("Comma") << 0xBC << 51;
    QTest::newRow("Slash") << 0xBF << 53;
    QTest::newRow("Grave") << 0xC0 << 41;
    QTest::newRow("Quote") << 0xDE << 40;
    QTest::newRow("Volume up") << 0xAF << 115;
    QTest::newRow("unmapped") << 0xFF << 0;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("too large") << 0x1234 << 0;
}

void TestSwplayLogic::keyCodes()
{
    QFETCH(int, virtualKey);
    QFETCH(int, linuxKey);
    QCOMPARE(Keyboard::GetInstance()->getKeyCode(virtualKey), linuxKey);
}

void TestSwplayLogic::automaticLevel()
{
    std::vector<VideoLevel> table = {{2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
                                     {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
                                     {2, 720, 1280, 25, 15, 4096, 100, 0, 0, 100, 50},
                                     {2, 576, 1024, 20, 10, 2048, 100, 0, 0, 0, 0}};
    swplay::LevelController level;
    level.setTable(table);
    QCOMPARE(level.row(), 1);

    // One late sample is noise; two in a row step down, one row at a time, never past the end.
    QCOMPARE(level.onSample(500), 0);
    QCOMPARE(level.onSample(30), 0);
    QCOMPARE(level.onSample(500), 0);
    QCOMPARE(level.onSample(500), 2);
    QCOMPARE(level.onSample(500), 0);
    QCOMPARE(level.onSample(500), 3); // row 3 has no thresholds: the defaults (100 / 50) hold
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(level.onSample(500), 0);
    }
    QCOMPARE(level.row(), 3);

    // Eight good samples in a row step up again, never above row 1.
    for (int i = 0; i < swplay::LevelController::kUpSamples - 1; ++i) {
        QCOMPARE(level.onSample(10), 0);
    }
    QCOMPARE(level.onSample(10), 2);
    int row = 0;
    for (int i = 0; i < 40; ++i) {
        if (const int r = level.onSample(10)) {
            row = r;
        }
    }
    QCOMPARE(row, 1);
    QCOMPARE(level.row(), 1);

    // Delays between the thresholds keep the row.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(level.onSample(70), 0);
    }

    swplay::LevelController none;
    none.setTable({table[0]});
    QCOMPARE(none.row(), 0);
    QCOMPARE(none.onSample(1000), 0);
}

void TestSwplayLogic::displayRejectsBadFormat()
{
    VideoDisplayWinBase display;
    QCOMPARE(display.setDstFormat(5, 720, 1280, 0), -1);
    QCOMPARE(display.setDstFormat(-1, 0, 1280, 0), -1);
    int w = 0;
    int h = 0;
    QVERIFY(display.beginFrame(&w, &h) == nullptr); // no format yet: nothing to write into
    QCOMPARE(display.setDstFormat(-1, 720, 1280, 0), 0);
    display.lockFrameBuffer();
    QVERIFY(display.m_frameBuffer == nullptr);
    QCOMPARE(display.m_frameWidth, 0);
    display.unlockFrameBuffer();
}

void TestSwplayLogic::displayPublishesNewestFrame()
{
    VideoDisplayWinBase display;
    QCOMPARE(display.setDstFormat(-1, 4, 2, 0), 0);
    int w = 0;
    int h = 0;
    for (uint8_t value : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
        uint8_t* buffer = display.beginFrame(&w, &h);
        QVERIFY(buffer != nullptr);
        QCOMPARE(w, 4);
        QCOMPARE(h, 2);
        std::fill(buffer, buffer + w * h * 4, value);
        display.endFrame(true);
    }
    uint8_t* dropped = display.beginFrame(&w, &h);
    std::fill(dropped, dropped + w * h * 4, uint8_t(9));
    display.endFrame(false); // a frame that failed to convert is never shown

    display.lockFrameBuffer();
    QCOMPARE(display.m_frameCount, uint64_t(3));
    QCOMPARE(display.m_frameWidth, 4);
    QCOMPARE(display.m_frameHeight, 2);
    QCOMPARE(int(display.m_frameBuffer[0]), 3); // the newest published frame, never an older one
    QCOMPARE(int(display.m_frameBuffer[4 * 2 * 4 - 1]), 3);
    display.unlockFrameBuffer();
}

QTEST_APPLESS_MAIN(TestSwplayLogic)
#include "tst_swplaylogic.moc"
