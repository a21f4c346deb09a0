#include "app/translatemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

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
    void qtTextsFollow_data();
    void qtTextsFollow();
    void shippedFilesLoad_data();
    void shippedFilesLoad();
    void translationsAreComplete();
    void pageOffersOnlyTranslatedLanguages();

private:
    // Looked up afresh on every call, so it reflects the translator installed at that moment; with
    // no match translate() returns the source text itself.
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
    // An empty file name means no translation is expected for the code. The en and EN rows
    // together pin the lookup as case-sensitive.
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
    // The static initialiser in switchesLanguages() has already chosen en by now, so this row also
    // pins that choosing en a second time announces a change again.
    QTest::newRow("en at start") << "en"
                                 << "Exit device [en]" << true;
    QTest::newRow("cn") << "cn"
                        << "退出设备" << true;
    QTest::newRow("cn to hi_IN") << "hi_IN"
                                 << "Exit device" << true;
    // No translation is in use before or after, so no event is due. Run alone, this row would
    // start from the initialiser's en instead of hi_IN.
    QTest::newRow("hi_IN again") << "hi_IN"
                                 << "Exit device" << false;
    QTest::newRow("cn again") << "cn"
                              << "退出设备" << true;
    // fr maps to fr_FR.qm, which the fixture lacks, so the text falls back to the source; the
    // event is due because cn is dropped.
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
    // Runs once, in the first row executed, and keeps the translator's address so that later rows
    // can check the manager still uses the same object. The counter is zeroed afterwards, which
    // keeps the initialiser's events out of the first row's count.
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
    // A switch may raise more than one event, so the test asks whether any came, not how many.
    QCOMPARE(m_languageChanges > 0, announced);
}

// Qt's own texts (a standard dialog's buttons) change with the client's, and stay in English
// while the client's own texts do, so that no window mixes two languages.
void TestTranslation::qtTextsFollow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("cn") << "cn" << QString::fromUtf8("取消");
    QTest::newRow("en") << "en"
                        << "Cancel";
    QTest::newRow("cn again") << "cn" << QString::fromUtf8("取消");
    QTest::newRow("client file not installed") << "fr"
                                               << "Cancel";
    QTest::newRow("no file for the code") << "hi_IN"
                                          << "Cancel";
}

void TestTranslation::qtTextsFollow()
{
    QFETCH(QString, code);
    QFETCH(QString, cancel);
    TranslateManager::instance()->onLanguegeChanged(code);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
}

void TestTranslation::shippedFilesLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("en_US") << "en_US.qm";
    QTest::newRow("zh_CN") << "zh_CN.qm";
    QTest::newRow("zh_TW") << "zh_TW.qm";
    QTest::newRow("ja_JP") << "ja_JP.qm";
    QTest::newRow("ko_KR") << "ko_KR.qm";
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

namespace {

// "context|source" -> translation of one .ts file; unfinished or empty translations are left out
// and listed in `unfinished`.
QMap<QString, QString> readTs(const QString& path, QStringList* unfinished)
{
    QMap<QString, QString> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    // readNextStartElement() also returns false at a closing tag, and continuing climbs back out
    // of nested elements. atEnd() is true after a parse error too, so a malformed file yields just
    // the messages read before it.
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read before readElementText() moves the reader on. Any
            // non-empty type counts as not finished.
            const bool finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            const QString translation = xml.readElementText();
            // Context and source carry over from earlier elements, so both must precede the
            // translation. For a repeated key the last finished text wins.
            const QString key = context + QLatin1Char('|') + source;
            if (finished && !translation.isEmpty())
                messages.insert(key, translation);
            else
                unfinished->append(key);
        }
    }
    return messages;
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    // Takes one digit after the percent sign and keeps repeats; sorting lets a translation reorder
    // them. "%2 of %1" and "%1 / %2" both give %1, %2, while "%1 %1" gives two entries.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    found.sort();
    return found;
}

} // namespace

// Every shipped language but English (whose texts are the sources) translates the same native
// texts, each one finished and with the source's placeholders.
void TestTranslation::translationsAreComplete()
{
    const QString sourceDir = qEnvironmentVariable("KAVIO_SOURCE_DIR");
    if (sourceDir.isEmpty())
        QSKIP("KAVIO_SOURCE_DIR is set by the test run");
    const QDir dir(sourceDir + "/client/res/translations");
    QMap<QString, QMap<QString, QString>> files;
    // The union of keys over the files read is the yardstick, so a text absent from one language
    // is reported as long as another has it.
    QSet<QString> everyKey;
    for (const QString& name : dir.entryList({QStringLiteral("*.ts")})) {
        if (name == QLatin1String("en_US.ts"))
            continue;
        QStringList unfinished;
        files.insert(name, readTs(dir.filePath(name), &unfinished));
        QVERIFY2(unfinished.isEmpty(), qPrintable(name + ": unfinished " + unfinished.join(", ")));
        for (const QString& key : files.value(name).keys())
            everyKey.insert(key);
    }
    // Keeps the loops below from passing on an empty or wrong folder.
    QVERIFY(files.size() >= 4);
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QStringList missing;
        for (const QString& key : everyKey) {
            if (!file.value().contains(key))
                missing.append(key);
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(file.key() + " lacks " + missing.join(", ")));
        for (auto message = file.value().cbegin(); message != file.value().cend(); ++message) {
            // Takes everything after the first bar, so a source containing one stays whole:
            // "Menu|a|b" gives "a|b".
            const QString source = message.key().section(QLatin1Char('|'), 1);
            QVERIFY2(placeholders(source) == placeholders(message.value()),
                     qPrintable(file.key() + ": " + message.key()));
        }
    }
}

// Each language the page offers has a native translation file beside the executable, so the
// native windows follow the page's language.
void TestTranslation::pageOffersOnlyTranslatedLanguages()
{
    const QString sourceDir = qEnvironmentVariable("KAVIO_SOURCE_DIR");
    const QString binDir = qEnvironmentVariable("KAVIO_BIN_DIR");
    if (sourceDir.isEmpty() || binDir.isEmpty())
        QSKIP("KAVIO_SOURCE_DIR and KAVIO_BIN_DIR are set by the test run");
    QFile script(sourceDir + "/webapp/js/i18n.js");
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    // Captures the code from entries such as { code: 'ko', which must then map to ko_KR.qm and
    // exist in the bin folder. An entry for hi_IN would fail on its empty file name.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\{\\s*code:\\s*'([^']+)'")).globalMatch(text);
    QStringList codes;
    while (it.hasNext())
        codes.append(it.next().captured(1));
    // Catches a pattern that no longer fits the script, which would otherwise leave nothing to
    // check.
    QVERIFY(codes.size() >= 5);
    for (const QString& code : codes) {
        const QString file = TranslateManager::fileForLanguage(code);
        QVERIFY2(!file.isEmpty(), qPrintable(code));
        if (code == QLatin1String("en"))
            continue; // English needs no translation
        QVERIFY2(QFile::exists(binDir + "/res/translations/kavio/" + file), qPrintable(code + " -> " + file));
    }
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
