#include "app/translatemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTranslator>

// Fixture files beside this binary: en_US.qm and zh_CN.qm, each translating "Exit device" in the
// context TranslationFixture. The shipped files are checked in the build's bin folder.
class TestTranslation : public QObject
{
    Q_OBJECT

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++m_languageChanges;
        return false;
    }

private slots:
    void initTestCase();
    void languageTable_data();
    void languageTable();
    void switchesLanguages_data();
    void switchesLanguages();
    void shippedFilesLoad_data();
    void shippedFilesLoad();

private:
    static QString text() { return QCoreApplication::translate("TranslationFixture", "Exit device"); }
    int m_languageChanges = 0;
};

void TestTranslation::initTestCase()
{
    QVERIFY(QFile::exists(TranslateManager::translationDirPath() + "/en_US.qm"));
    QCoreApplication::instance()->installEventFilter(this);
}

void TestTranslation::languageTable_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    const QList<QPair<QString, QString>> table = {
        {"cn", "zh_CN.qm"}, {"cht", "zh_TW.qm"}, {"en", "en_US.qm"},
        {"jp", "ja_JP.qm"}, {"th", "th_TH.qm"},  {"ko", "ko_KR.qm"},
        {"pt", "pt_PT.qm"}, {"es", "es_ES.qm"},  {"ind", "id_ID.qm"},
        {"vi", "vi_VN.qm"}, {"tr", "tr_TR.qm"},  {"hi_IN", ""},
        {"ar", "ar_SA.qm"}, {"it", "it_IT.qm"},  {"pl", "pl_PL.qm"},
        {"de", "de_DE.qm"}, {"fr", "fr_FR.qm"},  {"ru", "ru_RU.qm"},
        {"bn", "bn_BD.qm"}, {"xx", ""},          {"EN", ""},
        {"", ""},
    };
    for (const auto& [code, file] : table)
        QTest::newRow(qPrintable(code.isEmpty() ? QStringLiteral("(empty)") : code)) << code << file;
}

void TestTranslation::languageTable()
{
    QFETCH(QString, code);
    QFETCH(QString, file);
    QCOMPARE(TranslateManager::fileForLanguage(code), file);
}

// One sequence through the single manager: each row continues from the previous one.
void TestTranslation::switchesLanguages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("announced");
    QTest::newRow("en at start") << "en"
                                 << "Exit device [en]" << true;
    QTest::newRow("cn") << "cn"
                        << "退出设备" << true;
    QTest::newRow("cn to hi_IN") << "hi_IN"
                                 << "Exit device" << true;
    QTest::newRow("hi_IN again") << "hi_IN"
                                 << "Exit device" << false;
    QTest::newRow("cn again") << "cn"
                              << "退出设备" << true;
    QTest::newRow("file not installed") << "fr"
                                        << "Exit device" << true;
    QTest::newRow("unknown code") << "xx"
                                  << "Exit device" << false;
    QTest::newRow("en after all") << "en"
                                  << "Exit device [en]" << true;
}

void TestTranslation::switchesLanguages()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(bool, announced);

    TranslateManager* manager = TranslateManager::instance();
    QCOMPARE(TranslateManager::instance(), manager);
    static QTranslator* const first = [] {
        TranslateManager::instance()->onLanguegeChanged(QStringLiteral("en"));
        return TranslateManager::instance()->translator();
    }();
    QVERIFY(first);

    m_languageChanges = 0;
    manager->onLanguegeChanged(code);
    QCOMPARE(text(), expected);
    QCOMPARE(manager->translator(), first);
    QCOMPARE(manager->translator()->parent(), manager);
    QCOMPARE(m_languageChanges > 0, announced);
}

void TestTranslation::shippedFilesLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("en_US") << "en_US.qm";
    QTest::newRow("zh_CN") << "zh_CN.qm";
}

void TestTranslation::shippedFilesLoad()
{
    QFETCH(QString, file);
    const QString binDir = qEnvironmentVariable("KAVIO_BIN_DIR");
    if (binDir.isEmpty())
        QSKIP("KAVIO_BIN_DIR is set by the test run");
    const QString shipped = binDir + "/res/translations/kavio";
    QTranslator translator;
    QVERIFY2(translator.load(file, shipped, QString(), QString()), qPrintable(shipped + '/' + file));
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
