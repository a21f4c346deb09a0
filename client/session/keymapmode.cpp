/*
 * Runs the key mapping of a device window: switching it on and off, editing the on-screen keys
 * over the video, and lifting held input when the keyboard is lost. The constructor builds the
 * toolbar, the editor and the manager, and the view and the editor share that one manager;
 * connectBar then joins them to the menu bar. Entering the editor rearranges the window, and
 * leaving it restores the normal layout. Keys from tool clicks, drops and the editor's create
 * signals all pass through createKey, which registers, sizes, wires and places them.
 */
#include "session/keymapmode.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliaryclick.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarywalking.h"
#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/keymaplogging.h"
#include "keymap/localschemestore.h"
#include "keymap/schemeformat.h"
#include "keymap/shareconfigdlg.h"
#include "net/httphelper.h"
#include "session/menubar.h"
#include "session/sessionlogging.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/eventapi.h"
#include "widgets/kacombobox.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/kaslider.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"
#include "widgets/languagefollower.h"
#include "widgets/menubutton.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDropEvent>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QWindowStateChangeEvent>

namespace {

constexpr int kToastSeconds = 3;
// Editing adds 250 to the window's width and leaves its height alone: 650 to 900 in landscape, 390
// to 640 in portrait.
const QSize kLandscapeContent(900, 380);
const QSize kPortraitContent(640, 640);
const QSize kLandscapeEditor(KeyMapMode::kEditorWidth, 340);
const QSize kPortraitEditor(KeyMapMode::kEditorWidth, 600);
const QSize kLandscapeNormal(650, 380);
const QSize kPortraitNormal(390, 640);

const char* const kToolStyle = "background-color: transparent;\n\t\t\t\t\t\t\t\tcolor: white;";

} // namespace

KeyMapMode::KeyMapMode(SingleController* window, VideoView* view, QWidget* titleTools, QBoxLayout* pageLayout)
    : QObject(window), m_window(window), m_view(view), m_titleTools(titleTools)
{
    // A QShortcut works for the whole window by default, so the toggle does not depend on which
    // child has the focus.
    auto* toggle = new QShortcut(toggleKeys(), window);
    connect(toggle, &QShortcut::activated, this, &KeyMapMode::toggleMapping);
    buildToolbar();
    m_editor = new KeyboardMapEditor(window);
    m_editor->hide();
    // Using the editor must not take the keyboard away from the video or from a key being set.
    m_editor->setFocusPolicy(Qt::NoFocus);
    m_editor->setOrientation(m_orientation);
    pageLayout->addWidget(m_editor);

    m_manager = new KeyboardMapMgr(window);
    // Both get the same manager, so what the editor changes is what the view maps.
    view->setKeyboardMapMgr(m_manager);
    m_editor->setKeyboardMapMgr(m_manager);
    // The window's events tell when the keyboard is lost; the view's bring the drags of editor
    // tools.
    window->installEventFilter(this);
    view->installEventFilter(this);
}

void KeyMapMode::buildToolbar()
{
    m_toolbar = new QWidget;
    m_toolbar->setFixedWidth(300);
    auto* layout = new QHBoxLayout(m_toolbar);
    layout->setContentsMargins(5, 5, 5, 5);
    auto* tutorial = new MenuButton(m_toolbar);
    tutorial->setIcon(QIcon(QStringLiteral(":/icon/svg/tutorial.svg")));
    auto* upload = new MenuButton(m_toolbar);
    upload->setIcon(QIcon(QStringLiteral(":/icon/svg/upload_scheme.svg")));
    auto* exit =
        new QPushButton(QIcon(QStringLiteral(":/icon/svg/exit_keyboardmap.svg")), QString(), m_toolbar);
    LanguageFollower::follow(m_toolbar, [tutorial, upload, exit] {
        tutorial->setTipText(tr("Tutorial"));
        upload->setTipText(tr("Upload scheme"));
        exit->setText(tr("Exit"));
    });
    // The casts give the list one element type; with MenuButton and QPushButton pointers mixed,
    // the loop could not deduce it.
    for (QPushButton* button :
         {static_cast<QPushButton*>(tutorial), static_cast<QPushButton*>(upload), exit}) {
        button->setFixedHeight(30);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QLatin1String(kToolStyle));
    }
    tutorial->setFixedWidth(30);
    upload->setFixedWidth(30);
    layout->addWidget(tutorial);
    layout->addWidget(upload);
    layout->addStretch();
    layout->addWidget(exit);
    // The clicks go to slots of the window, not straight to the methods of the same names in this
    // class.
    connect(tutorial, &QPushButton::clicked, m_window, &SingleController::onTutorialBtnClicked);
    connect(upload, &QPushButton::clicked, m_window, &SingleController::onUploadBtnClicked);
    connect(exit, &QPushButton::clicked, m_window, &SingleController::onExitKeyBoardEditBtnClicked);
    m_window->titleBar()->addCustomWidget(m_toolbar);
    m_toolbar->hide();
}

// There is no dialog to return until onUploadBtnClicked has made one.
ShareConfigDlg* KeyMapMode::shareDialog() const
{
    return m_shareDialog;
}

// Existing keys are not touched here: each follows the view's screenRotation signal, connected in
// wireKey. The window is not resized either; its sizes are chosen on entering and leaving the
// editor.
void KeyMapMode::setOrientation(ScreenOrientation orientation)
{
    m_orientation = orientation;
    m_editor->setOrientation(orientation);
    m_manager->setScreenOrientation(orientation);
}

QKeySequence KeyMapMode::toggleKeys()
{
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
}

void KeyMapMode::toggleMapping()
{
    m_manager->setMappingEnabled(!m_manager->isMappingEnabled());
    // The state is read back from the manager, so the toast tells what is in force and not what
    // was asked for.
    toast(m_manager->isMappingEnabled() ? tr("Key mapping on") : tr("Key mapping off"));
}

void KeyMapMode::releaseHeldInput()
{
    m_manager->releaseAllInput();
}

void KeyMapMode::watchStream(StreamController* controller)
{
    connect(controller, &StreamController::sigConnectionStateChanged, this, [this](int state, int) {
        // The device may miss the releases of keys held while the stream is down, so they are let
        // go as soon as it starts to reconnect.
        if (state == SWDataSourceListener::StateReconnecting) {
            releaseHeldInput();
        }
    });
}

// Call this once: the editor's signals are connected here as well, and a second call would run
// their slots twice for each signal.
void KeyMapMode::connectBar(MenuBar* bar)
{
    connect(bar, &MenuBar::mappingToggleClicked, this, &KeyMapMode::toggleMapping);
    connect(m_manager, &KeyboardMapMgr::mappingEnabledChanged, bar, &MenuBar::setMappingEnabled);
    // The signal above reports later changes only, so the bar is given the present state by hand.
    bar->setMappingEnabled(m_manager->isMappingEnabled());
    connect(bar, &MenuBar::keyboardMapBtnClicked, this, &KeyMapMode::onKeyboardMapBtnClicked);
    connect(bar, &MenuBar::applyKeyBindingBtnClicked, this, &KeyMapMode::onApplyKeyBindingBtnClicked);
    connect(m_editor, &KeyboardMapEditor::sigSaveAndClose, this, &KeyMapMode::onSaveAndCloseKeyboardEditor);
    connect(m_editor, &KeyboardMapEditor::sigAuxiliaryClickBtnClicked, this,
            &KeyMapMode::onCreateAuxiliaryClickKey);
    connect(m_editor, &KeyboardMapEditor::sigAuxiliaryCrosshairClicked, this,
            &KeyMapMode::onCreateAuxiliaryCrosshairKey);
    connect(m_editor, &KeyboardMapEditor::sigAuxiliaryWalkingClicked, this,
            &KeyMapMode::onCreateAuxiliaryWalkingKey);
    // These three signals share the slots of the tool clicks above, so keys from either source get
    // the same setup.
    connect(m_editor, &KeyboardMapEditor::sigCreateAuxiliaryClickKey, this,
            &KeyMapMode::onCreateAuxiliaryClickKey);
    connect(m_editor, &KeyboardMapEditor::sigCreateAuxiliaryCrosshairKey, this,
            &KeyMapMode::onCreateAuxiliaryCrosshairKey);
    connect(m_editor, &KeyboardMapEditor::sigCreateAuxiliaryWalkingKey, this,
            &KeyMapMode::onCreateAuxiliaryWalkingKey);
}

bool KeyMapMode::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the view's own destruction sends events here, when m_view is no view any more.
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                      event->type() == QEvent::Drop;
    if (drag && watched == m_view) {
        // A drag that is no editor tool is passed on, which leaves it to the view's other event
        // filters, such as the one that takes files.
        return dropEvent(event) || QObject::eventFilter(watched, event);
    }
    if (watched == m_window) {
        switch (event->type()) {
        // Once the window is inactive or hidden, key releases go elsewhere, and a mapped finger
        // would stay down on the device.
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            releaseHeldInput();
            break;
        case QEvent::WindowStateChange:
            // This event also comes when the window is maximized or restored, where the keyboard
            // stays and nothing has to be lifted.
            if (m_window->isMinimized()) {
                releaseHeldInput();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyMapMode::onKeyboardMapBtnClicked()
{
    // A finger the user can no longer control once the keys turn editable is lifted now.
    releaseHeldInput();
    m_active = true;
    m_manager->setRecording(true);
    m_toolbar->show();
    m_titleTools->hide();
    m_editor->show();
    m_window->menuBar()->hide();
    // With the title bar's own buttons gone, the toolbar's Exit leads out through the question
    // about unsaved changes.
    m_window->titleBar()->setButtonType(KaTitleBarBase::NoButtons);
    m_window->setSizeLocked(true);
    const bool landscape = m_orientation == Landscape;
    m_window->setContentSize(landscape ? kLandscapeContent : kPortraitContent);
    m_editor->setFixedSize(landscape ? kLandscapeEditor : kPortraitEditor);
    m_window->updateWindowSize();
    // Called directly because entering the editor changes no selection that could trigger it.
    m_editor->onComboBoxItemChanged(m_editor->schemeBox()->currentIndex());
    // The list is fetched afresh on every entry; its rebuild selects the current scheme again.
    m_manager->onRefreshMapConfig();
}

// Writes no scheme itself. It undoes what onKeyboardMapBtnClicked set up, so the keys must already
// be saved or put back when it runs. Clearing the modified flag first means the next visit starts
// without a pending question.
void KeyMapMode::onSaveAndCloseKeyboardEditor()
{
    m_manager->setModified(false);
    m_toolbar->hide();
    m_titleTools->show();
    m_editor->hide();
    m_window->menuBar()->show();
    m_active = false;
    m_manager->setRecording(false);
    m_window->titleBar()->setButtonType(KaTitleBarBase::MinClose);
    m_window->setSizeLocked(false);
    m_window->setContentSize(m_orientation == Landscape ? kLandscapeNormal : kPortraitNormal);
    m_window->updateWindowSize();
}

void KeyMapMode::onExitKeyBoardEditBtnClicked()
{
    bool accepted = false;
    // Without changes there is no question, and accepted stays false: the applied scheme is loaded
    // again, so a scheme merely selected in the editor does not stay in use.
    if (m_manager->isModified()) {
        auto* dialog = new KaMaskTipsDialog(m_window);
        dialog->setFixedSize(m_window->contentSize());
        dialog->move(10, 10);
        LanguageFollower::follow(dialog, [dialog] {
            dialog->setText(
                tr("The current layout is not saved yet. Do you want to save the current keyboard layout"));
        });
        accepted = dialog->exec() == QDialog::Accepted;
    }
    if (accepted) {
        m_editor->onSaveBtnClicked();
    } else {
        // The edited keys go first, or they would remain beside the ones loaded next. If the
        // applied text is empty or not valid JSON, fromJson gives an empty object and the scheme
        // loaded has no content.
        m_manager->clearKeys();
        m_editor->loadScheme(QJsonDocument::fromJson(m_manager->appliedConfig().toUtf8()).object(), false);
    }
    onSaveAndCloseKeyboardEditor();
    if (m_view) {
        m_view->setFocus(Qt::OtherFocusReason);
    }
}

void KeyMapMode::onApplyKeyBindingBtnClicked()
{
    const QString value = LocalSchemeStore::read();
    qCDebug(lcSession).noquote() << QStringLiteral("onApplyKeyBindingBtnClicked ---> ") + value;
    // Remembered as the applied scheme, which is what leaving the editor without saving brings
    // back.
    m_manager->setAppliedConfig(value);
    m_editor->loadScheme(QJsonDocument::fromJson(value.toUtf8()).object(), true);
    // The new keys took the focus as they were made; typing and input-method text belong to the view.
    if (m_view) {
        m_view->setFocus(Qt::OtherFocusReason);
    }
}

HttpHelper* KeyMapMode::api()
{
    // Made on first use and owned by this object, so later requests share one client.
    if (!m_apiClient) {
        m_apiClient = new HttpHelper(this);
    }
    return m_apiClient;
}

void KeyMapMode::toast(const QString& text)
{
    (new KaToast(m_window))->showMessage(text, kToastSeconds);
}

void KeyMapMode::onTutorialBtnClicked()
{
    api()->get(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/keyboard_map/guide"),
        [this](const ResponseData& response) {
            // A reply can arrive and still report a failure, so the code is checked here besides
            // the separate error callback.
            if (response.code != 200) {
                toast(response.msg);
                return;
            }
            // The address comes from the service: only web pages are handed to the browser.
            const QUrl url(response.data.toObject().value(QStringLiteral("guide_url")).toString());
            // A reply without guide_url gives an empty, invalid URL and ends here too. QUrl
            // lower-cases the scheme, so an address written with "HTTPS" still passes.
            if (!url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
                qCWarning(lcSession) << "the tutorial address is not a web page:" << url.scheme();
                toast(tr("The tutorial is not available"));
                return;
            }
            QDesktopServices::openUrl(url);
        },
        [this](const QString& error) { toast(error); });
}

void KeyMapMode::onUploadBtnClicked()
{
    // The dialog is kept for later uploads; making it once also keeps the confirm signal connected
    // once, so one click sends one request.
    if (!m_shareDialog) {
        m_shareDialog = new ShareConfigDlg(m_window);
        m_shareDialog->setFixedSize(m_window->contentSize());
        connect(m_shareDialog, &ShareConfigDlg::sigConfirmBtnClicked, m_window,
                &SingleController::onShareConfig);
    }
    // Runs its own event loop until the dialog closes, so the reply to a share request can arrive
    // while this call is still waiting.
    m_shareDialog->exec();
}

void KeyMapMode::onShareConfig()
{
    // A sharing code "AB12" is posted as {"map_id":"AB12"}; without a dialog the code is empty.
    const QString code = m_shareDialog ? m_shareDialog->sharingCode() : QString();
    const QJsonObject body{{QStringLiteral("map_id"), code}};
    api()->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/keyboard_map/shareMapConfig"),
        QString::fromUtf8(QJsonDocument(body).toJson()),
        [this](const ResponseData& response) {
            if (response.code != 200) {
                qCDebug(lcSession).noquote() << schemeRequestErrorLine(QStringLiteral("share"), response.msg);
                toast(response.msg);
                return;
            }
            m_manager->onRefreshMapConfig();
            // Tested again because the reply comes later. The dialog is closed here only on
            // success, so after a failure the code can be corrected and sent again.
            if (m_shareDialog) {
                m_shareDialog->close();
            }
            toast(tr("Operated successfully"));
        },
        [this](const QString& error) {
            qCDebug(lcSession).noquote() << schemeRequestFailureLine(QStringLiteral("share"), error);
            toast(error);
        });
}

void KeyMapMode::onCreateAuxiliaryClickKey()
{
    createKey(Click);
}

void KeyMapMode::onCreateAuxiliaryCrosshairKey()
{
    createKey(Crosshair);
}

void KeyMapMode::onCreateAuxiliaryWalkingKey()
{
    createKey(Walking);
}

// Makes one key of the given type and returns it, or null when the manager blocks that type, so
// callers must test the result. Any type other than Crosshair and Walking gives a click key.
KaAuxiliaryKey* KeyMapMode::createKey(int type)
{
    if (m_manager->keyCreationBlocked(type)) {
        return nullptr;
    }
    QWidget* parent = m_view;
    KaAuxiliaryKey* key = nullptr;
    if (type == Crosshair) {
        key = new KaAuxiliaryCrosshair(parent, m_manager);
        // The manager's present states are handed over directly, since they were set before this
        // key existed.
        key->onComboBoxUpdate(m_manager->isComboBoxUpdating());
        key->onRecordingStatusChanged(m_manager->isRecording());
    } else if (type == Walking) {
        key = new KaAuxiliaryWalking(parent, m_manager);
    } else {
        key = new KaAuxiliaryClick(parent, m_manager);
    }
    m_manager->addAuxiliaryKey(key->keyType(), key);
    // Orientation and size are set before placeKey, which picks the design frame from the one and
    // centres the key by the other.
    key->onScreenRotation(m_orientation);
    key->setAlpha(m_editor->opacitySlider()->value());
    // Walking keys do not take the common size, neither here nor later through the slider's signal
    // in wireKey.
    if (type != Walking) {
        key->setKeySize(m_editor->sizeSlider()->value());
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    key->show();
    key->setFocus(Qt::OtherFocusReason);
    // Lets the key watch the window's events; Qt drops the filter by itself when the key is
    // destroyed.
    m_window->installEventFilter(key);
    wireKey(key, type);
    // A new key starts whole in the middle of the video; a scheme's keys are moved to their place next.
    if (m_view) {
        placeKey(key, m_view->rect().center());
    }
    return key;
}

// Stores the key's position for a centre given in view coordinates, pushed inwards so that the key
// lies wholly in the view. The view must exist; callers make sure of that.
void KeyMapMode::placeKey(KaAuxiliaryKey* key, const QPoint& centre)
{
    const QSize view = m_view->size();
    // In a view 600 wide, a key 60 wide centred at 20 would start at -10 and is moved to 0. The
    // qMax keeps the upper bound from falling below 0 when the key is larger than the view.
    const int x = qBound(0, centre.x() - key->width() / 2, qMax(0, view.width() - key->width()));
    const int y = qBound(0, centre.y() - key->height() / 2, qMax(0, view.height() - key->height()));
    // Stored positions are measured in the design frame, which the view shows scaled.
    const QSize frame = SchemeFormat::designFrame(ScreenOrientation(key->orientation()));
    // A view without a size has no scale: the division is skipped and the key keeps its earlier
    // design position.
    if (view.width() > 0 && view.height() > 0) {
        // The centre is scaled rather than the corner, because the key's own size is not scaled.
        // With x 0, a key 60 wide, a view 600 wide and a frame taken as 1200 wide, the centre 30
        // becomes 60 and the stored x is 60 - 30 = 30.
        const double cx = (x + 0.5 * key->width()) * frame.width() / view.width();
        const double cy = (y + 0.5 * key->height()) * frame.height() / view.height();
        key->setDesignPosition(qRound(cx - 0.5 * key->width()), qRound(cy - 0.5 * key->height()));
    }
}

bool KeyMapMode::dropEvent(QEvent* event)
{
    // Drag enter and drag move events derive from QDropEvent, so the cast holds for all three
    // types that eventFilter lets through.
    auto* drop = static_cast<QDropEvent*>(event);
    const int type = KeyboardMapEditor::toolType(drop->mimeData());
    // Outside the editor even a valid tool is turned down, so no key can be dropped onto a video
    // in normal use.
    if (type < 0 || !m_active) {
        return false;
    }
    // Entering and moving only announce that the drop would be taken; the key is made on the drop
    // itself.
    if (event->type() != QEvent::Drop) {
        drop->acceptProposedAction();
        return true;
    }
    drop->acceptProposedAction();
    if (KaAuxiliaryKey* key = createKey(type)) {
        // createKey has put the key in the middle of the video, and this replaces that with the
        // place of the drop.
        placeKey(key, EventApi::dropPos(drop));
        m_manager->setModified(true);
    }
    // The drop counts as handled even when the manager blocked the key, so no other handler tries
    // it.
    return true;
}

void KeyMapMode::wireKey(KaAuxiliaryKey* key, int type)
{
    // What the key does goes to the view, and the view's rotation comes back to the key. Qt ends
    // these connections when either side is destroyed, so keys can be removed without undoing
    // them.
    if (m_view) {
        connect(key, &KaAuxiliaryKey::sigAuxiliaryKeyAction, m_view, &VideoView::onAuxiliaryKeyAction);
        // The direct connection makes the key turn during the emit, so it already has the new
        // orientation when the emitting code goes on.
        connect(m_view, &VideoView::screenRotation, key, &KaAuxiliaryKey::onScreenRotation,
                Qt::DirectConnection);
    }
    connect(m_editor, &KeyboardMapEditor::sigOpacityValueChanged, key,
            &KaAuxiliaryKey::onAlphaChannelChanged);
    if (type != Walking) {
        connect(m_editor, &KeyboardMapEditor::sigSizeValueChanged, key, &KaAuxiliaryKey::onSizeChanged);
    }
}
