#include "app/translatemanager.h"

#include "app/qtlibrarypaths.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcApp, "kavio.app")

const QHash<QString, QString>& languageTable()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("cn"), QStringLiteral("zh_CN.qm")},
        {QStringLiteral("cht"), QStringLiteral("zh_TW.qm")},
        {QStringLiteral("en"), QStringLiteral("en_US.qm")},
        {QStringLiteral("jp"), QStringLiteral("ja_JP.qm")},
        {QStringLiteral("th"), QStringLiteral("th_TH.qm")},
        {QStringLiteral("ko"), QStringLiteral("ko_KR.qm")},
        {QStringLiteral("pt"), QStringLiteral("pt_PT.qm")},
        {QStringLiteral("es"), QStringLiteral("es_ES.qm")},
        {QStringLiteral("ind"), QStringLiteral("id_ID.qm")},
        {QStringLiteral("vi"), QStringLiteral("vi_VN.qm")},
        {QStringLiteral("tr"), QStringLiteral("tr_TR.qm")},
        {QStringLiteral("hi_IN"), QString()},
        {QStringLiteral("ar"), QStringLiteral("ar_SA.qm")},
        {QStringLiteral("it"), QStringLiteral("it_IT.qm")},
        {QStringLiteral("pl"), QStringLiteral("pl_PL.qm")},
        {QStringLiteral("de"), QStringLiteral("de_DE.qm")},
        {QStringLiteral("fr"), QStringLiteral("fr_FR.qm")},
        {QStringLiteral("ru"), QStringLiteral("ru_RU.qm")},
        {QStringLiteral("bn"), QStringLiteral("bn_BD.qm")},
    };
    return table;
}

} // namespace

TranslateManager::TranslateManager() = default;

TranslateManager* TranslateManager::instance()
{
    static TranslateManager* manager = new TranslateManager;
    return manager;
}

QString TranslateManager::translationDirPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/res/translations/kavio");
}

QString TranslateManager::fileForLanguage(const QString& code)
{
    // The lookup is case-sensitive, so "EN" counts as unknown although "en" is listed.
    return languageTable().value(code);
}

void TranslateManager::loadQtTexts(const QString& file)
{
    if (!m_qtTranslator)
        m_qtTranslator = new QTranslator(this);
    bool loaded = false;
    if (!file.isEmpty()) {
        const QLocale language(file.section(QLatin1Char('.'), 0, 0));
        for (const QString& dir : {QtLibraryPaths::translations(), QCoreApplication::applicationDirPath() +
                                                                       QStringLiteral("/translations")}) {
            loaded = m_qtTranslator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"), dir);
            if (loaded)
                break;
        }
    }
    if (loaded && !m_qtInstalled) {
        m_qtInstalled = QCoreApplication::installTranslator(m_qtTranslator);
    } else if (!loaded && m_qtInstalled) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        m_qtInstalled = false;
    }
}

void TranslateManager::onLanguegeChanged(QString locale)
{
    if (!m_translator)
        m_translator = new QTranslator(this);

    const QString file = fileForLanguage(locale);
    // load() drops the previous contents first, also when the new file is missing.
    const bool loaded = m_translator->load(file, translationDirPath(), QString(), QString());
    // Qt's texts in the same language, or none when the client's own stay in their source
    // language; set before the language-change event below, which then finds both in place.
    loadQtTexts(loaded ? file : QString());
    if (loaded) {
        if (m_installed) {
            // Already in the application's list: only the contents changed.
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        } else {
            m_installed = QCoreApplication::installTranslator(m_translator);
        }
        qCInfo(lcApp) << "language" << locale << "loaded from" << file;
        return;
    }
    if (m_installed) {
        QCoreApplication::removeTranslator(m_translator);
        m_installed = false;
    }
    qCInfo(lcApp) << "language" << locale << "has no translation, using source texts";
}
