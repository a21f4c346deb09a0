// A screen reader's walk over the native windows a user opens from the real web application against
// the local cloud: the device window, its key editor with keys placed, and the group window. Every
// control shown (and the ones that popups and hover panels show) must have an accessible name, and
// a control drawn only as an icon a description as well; in Japanese both must be Japanese texts
// wherever the English walk read a translatable text.

#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/mainpage.h"
#include "support/webtest.h"

#include "group/groupcontroller.h"
#include "group/maincontroller.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/kaauxiliarykeyeditor.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "net/httphelper.h"
#include "session/keymapmode.h"
#include "session/menubar.h"
#include "session/singlecontroller.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "widgets/accessiblenames.h"
#include "widgets/kacombobox.h"
#include "widgets/kaslider.h"
#include "widgets/menubutton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

using webtest::evalJs;

namespace {

constexpr int kWaitMs = 30000;
const QString kDevice = QStringLiteral("100001");
const QStringList kMembers{QStringLiteral("100002"), QStringLiteral("100003"), QStringLiteral("100004")};

bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

bool onlyAnIcon(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && button->text().trimmed().isEmpty();
}

// What a screen reader reads of one control.
struct Reading
{
    QString name;
    QString description;
    bool icon = false;
};
using Walk = QMap<QWidget*, Reading>;

// Every control now shown in the windows of `roots` (their popups and panels included).
Walk walk(const QList<QWidget*>& roots)
{
    Walk read;
    for (QWidget* root : roots) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : qAsConst(widgets)) {
            // A spin box's own field is read as the spin box.
            if (!isControl(widget) || !widget->isVisible() ||
                qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible) {
                continue;
            }
            read.insert(widget, {accessible->text(QAccessible::Name).trimmed(),
                                 accessible->text(QAccessible::Description).trimmed(), onlyAnIcon(widget)});
        }
    }
    return read;
}

QString describe(QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) {
        text += QStringLiteral(" '%1'").arg(widget->objectName());
    }
    if (const auto* button = qobject_cast<const MenuButton*>(widget)) {
        text += QStringLiteral(" tip '%1'").arg(button->tipText());
    }
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        text += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
        if (parent->isWindow()) {
            break;
        }
    }
    return text;
}

// The faults of one walk: controls without a name, icons without a description.
QStringList faults(const Walk& read)
{
    QStringList found;
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (it->name.isEmpty()) {
            found.append(QStringLiteral("no name: ") + describe(it.key()));
        }
        if (it->icon && it->description.isEmpty()) {
            found.append(QStringLiteral("icon without a description: ") + describe(it.key()));
        }
    }
    return found;
}

// Icons whose English name or description is read unchanged in the other language.
QStringList untranslated(const Walk& english, const Walk& other)
{
    QStringList found;
    for (auto it = other.cbegin(); it != other.cend(); ++it) {
        const Reading before = english.value(it.key());
        if (!it->icon || before.name.isEmpty()) {
            continue;
        }
        if (it->name == before.name || it->description == before.description) {
            found.append(QStringLiteral("'%1' unchanged: %2").arg(it->name, describe(it.key())));
        }
    }
    return found;
}

} // namespace

class AccessibleWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deviceWindow_data();
    void deviceWindow();
    void keyEditor();
    void groupWindow();

private:
    QVariant js(const QString& script) { return evalJs(m_container->webView()->page(), script); }
    // Walks the windows `open` returns (it brings up what is to be read) in English, then in
    // Japanese; `shown` are controls the walk must have read.
    void walkInBothLanguages(const std::function<QList<QWidget*>()>& open,
                             const std::function<QList<QWidget*>()>& shown);
    void switchLanguage(bool japanese);

    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    KaWebContainer* m_container = nullptr;
    QPointer<KaMainWindowJsApi> m_bridge;
    QPointer<SingleController> m_window;
    QPointer<GroupController> m_group;
    QTranslator m_japanese;
};

void AccessibleWalk::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_japanese.load(QStringLiteral("ja_JP.qm"), QStringLiteral(KAVIO_TRANSLATION_DIR)));
    // As the main window does at its start.
    AccessibleNames::install();
    const cloudsignin::Session login =
        cloudsignin::start(m_cloud, cloudsignin::Client::PointedAt, m_data.path());
    QVERIFY2(login.ok(), qPrintable(login.error));
    const mainpage::Shown shown = mainpage::show(QSize(1100, 720));
    m_container = shown.container;
    m_bridge = shown.bridge;
    const QString stored = mainpage::signInFromStoredSession(m_container, login, {}, kWaitMs);
    QVERIFY2(stored.isEmpty(), qPrintable(stored));
    m_window = mainpage::openDevice(m_container, m_bridge, kDevice, kWaitMs);
    QVERIFY(m_window);
    QTRY_VERIFY_WITH_TIMEOUT(!HttpHelper::accessToken().isEmpty(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isStreaming(), kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void AccessibleWalk::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_japanese);
    delete m_group;
    delete m_window;
    delete m_container;
}

void AccessibleWalk::switchLanguage(bool japanese)
{
    if (japanese) {
        QCoreApplication::installTranslator(&m_japanese);
    } else {
        QCoreApplication::removeTranslator(&m_japanese);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
}

void AccessibleWalk::walkInBothLanguages(const std::function<QList<QWidget*>()>& open,
                                         const std::function<QList<QWidget*>()>& shown)
{
    switchLanguage(false);
    const Walk english = walk(open());
    const QList<QWidget*> expected = shown();
    QVERIFY(!expected.isEmpty());
    for (QWidget* control : expected) {
        QVERIFY2(english.contains(control), qPrintable(describe(control)));
    }
    QStringList found = faults(english);
    switchLanguage(true);
    const Walk japanese = walk(open());
    found += faults(japanese);
    found += untranslated(english, japanese);
    switchLanguage(false);
    found.removeDuplicates();
    for (const QString& fault : qAsConst(found)) {
        qWarning().noquote() << fault;
    }
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(found.size())));
}

// The title bar's tools, the function bar and, in a landscape window, the panel of the buttons
// that do not fit the bar, in both orientations.
void AccessibleWalk::deviceWindow_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

void AccessibleWalk::deviceWindow()
{
    QFETCH(bool, landscape);
    if (landscape) {
        m_window->onScreenRotateBtnClicked();
        QTRY_VERIFY(m_window->menuBar()->moreButton()->isVisible());
    }
    walkInBothLanguages(
        [this]() -> QList<QWidget*> {
            QList<QWidget*> roots{m_window};
            MenuBar* bar = m_window->menuBar();
            if (bar->moreButton()->isVisible()) {
                QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
                roots.append(bar->overflowPanel());
            }
            return roots;
        },
        [this] {
            QList<QWidget*> shown{m_window->qualityBox(), m_window->menuBar()->helpButton()};
            for (MenuButton* button : m_window->menuBar()->buttons()) {
                shown.append(button);
            }
            return shown;
        });
    m_window->menuBar()->overflowPanel()->hide();
    if (landscape) {
        m_window->onScreenRotateBtnClicked();
    }
}

// The key editor's panel and toolbar, a key of each kind on the video with its buttons, a key's
// note editor and the list of schemes.
void AccessibleWalk::keyEditor()
{
    m_window->onKeyboardMapBtnClicked();
    KeyMapMode* mode = m_window->keyMapMode();
    QVERIFY(mode->isActive());
    KeyboardMapEditor* editor = mode->editor();
    QTRY_VERIFY_WITH_TIMEOUT(mode->manager()->schemeList().size() >= 1, kWaitMs);
    m_window->onAuxiliaryClickBtnClicked();
    m_window->onAuxiliaryWalkingClicked();
    m_window->onAuxiliaryCrosshairClicked();
    QCOMPARE(m_window->videoView()->findChildren<KaAuxiliaryKey*>().size(), 3);
    KaAuxiliaryKey* crosshair = mode->manager()->crosshairKey();
    QVERIFY(crosshair);

    walkInBothLanguages(
        [this, editor, crosshair]() -> QList<QWidget*> {
            editor->schemeBox()->showPopup();
            crosshair->keyEditor()->show();
            return {m_window, editor->schemeBox()->view()->window(), crosshair->keyEditor()};
        },
        [this, editor, crosshair] {
            QList<QWidget*> shown{editor->opacitySlider(),
                                  editor->sizeSlider(),
                                  editor->clickButton(),
                                  editor->saveButton(),
                                  crosshair->keyEditor()->noteEdit(),
                                  crosshair->keyEditor()->sensitivityBox()};
            for (KaAuxiliaryKey* key : m_window->videoView()->findChildren<KaAuxiliaryKey*>()) {
                for (QPushButton* button :
                     key->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                    shown.append(button);
                }
            }
            for (MenuButton* button : editor->schemeBox()->view()->findChildren<MenuButton*>()) {
                shown.append(button);
            }
            return shown;
        });
    editor->schemeBox()->hidePopup();
    crosshair->keyEditor()->hide();
    m_window->onExitKeyBoardEditBtnClicked();
}

// The group's side bar, the master's bar and each tile with its hover actions.
void AccessibleWalk::groupWindow()
{
    const QString select =
        QStringLiteral(
            "(function(ids){return ids.every(function(id){var c=document.querySelector("
            "'tr[data-service-id=\"'+id+'\"] input[type=checkbox]'); if(!c||c.disabled) return false;"
            "if(!Kavio.app.state.selected.has(id)) c.click(); return Kavio.app.state.selected.has(id);});})"
            "(['%1','%2','%3'])")
            .arg(kMembers.at(0), kMembers.at(1), kMembers.at(2));
    QTRY_VERIFY_WITH_TIMEOUT(
        js(select).toBool() && js(QStringLiteral("Kavio.app.state.selected.size")).toInt() == 3, kWaitMs);
    js(QStringLiteral("document.getElementById('start-group').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->groupWindow(), kWaitMs);
    m_group = m_bridge->groupWindow();
    QTRY_COMPARE_WITH_TIMEOUT(m_group->subControlPage()->tileCount(), 2, kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(m_group));

    walkInBothLanguages(
        [this]() -> QList<QWidget*> {
            // A tile's actions show while the pointer is over it.
            SubController* tile = m_group->subControlPage()->controllerAt(0);
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(tile, &enter);
            return {m_group};
        },
        [this] {
            QList<QWidget*> shown;
            for (QPushButton* action :
                 m_group->subControlPage()->controllerAt(0)->findChildren<QPushButton*>()) {
                shown.append(action);
            }
            for (MenuButton* button : m_group->mainController()->findChildren<MenuButton*>()) {
                shown.append(button);
            }
            return shown;
        });
}

int main(int argc, char* argv[])
{
    AccessibleWalk test;
    return webtest::runWebTest(argc, argv, &test);
}
#include "tst_accessiblewalk.moc"
