/*
 * Runs one set of devices as a group: a single batch request opens them, and its reply is split
 * into one master record and the tile records. Input then takes two routes: touches, function
 * buttons and macro steps go by signal from the master to the tile page, while keys and pasted
 * text arrive at the window and are passed to both. The member list is the shared state behind the
 * reboot, unbind and save requests, and it follows removals. Key presses are remembered so that
 * each can be released even after focus has moved. Dialogs run nested event loops, so code after
 * them has to allow for the window being gone.
 */
#include "group/groupcontroller.h"

#include "group/groupfilesend.h"
#include "group/grouplogging.h"
#include "group/maincontroller.h"
#include "group/savegroupdialog.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "net/applyreply.h"
#include "net/httphelper.h"
#include "platform/virtualkey.h"
#include "session/filesendcontrol.h"
#include "session/macrocontrol.h"
#include "session/macroplayer.h"
#include "session/videoview.h"
#include "swplay/keyboard.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"
#include "widgets/languagefollower.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kToastSeconds = 3;
// The content area without the shadow margin; updateWindowSize() shrinks it on small screens.
const QSize kContentSize(1240, 700);
const QPoint kOverlayPos(10, 10);

// The request body as UTF-8 text, in QJsonDocument's default indented form.
QString toJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

} // namespace

// The order matters at the end: retranslate() writes to the retry label and updateWindowSize()
// moves the retry panel and sizes the master and the page, so all of these must exist before the
// two calls.
GroupController::GroupController(QWidget* parent) : KaWindowBase(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setPlacementKey(QStringLiteral("group"));
    m_contentSize = kContentSize;
    setSizeLocked(true);
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setStyleSheet(QStringLiteral("border-bottom:1px solid #00FF00;"));

    m_contentRow = new QHBoxLayout;
    m_contentRow->setSpacing(0);
    m_contentRow->setContentsMargins(0, 0, 0, 0);
    m_contentRow->addWidget(buildSideBar());
    m_master = new MainController(this);
    m_contentRow->addWidget(m_master);
    m_page = new SubControlPage(this);
    m_contentRow->addWidget(m_page);

    // The restart button belongs to the master's view but reboots the whole group, so it is
    // handled here and not by the master alone.
    connect(m_master, &MainController::restartBtnClicked, this, &GroupController::onRestartAllController);
    connect(m_master->videoView(), &VideoView::subControlTouchEvent, m_page,
            &SubControlPage::onSubControlTouchEvent);
    connect(m_master, &MainController::functionBtnClicked, m_page, &SubControlPage::onFunctionBtnClicked);
    mirrorMacros();
    connect(m_page, &SubControlPage::setAsMainController, this, &GroupController::onSetAsMainController);
    connect(m_page, &SubControlPage::openSingleController, this, &GroupController::openSingleController);
    connect(m_page, &SubControlPage::removeController, this, &GroupController::onRemoveController);
    m_mainLayout->addLayout(m_contentRow);

    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this);
    connect(paste, &QShortcut::activated, this, &GroupController::onPasteText);
    m_fileSend = new GroupFileSend(this);
    setAcceptDrops(true);
    buildRetryPanel();
    retranslate();
    updateWindowSize();
}

// The object name given to the button is how retranslate() finds it again to set its text, so the
// two strings must stay equal. The button has no text until that call.
QWidget* GroupController::buildSideBar()
{
    auto* bar = new QFrame(this);
    bar->setFixedWidth(kSideBarWidth);
    bar->setStyleSheet(QStringLiteral(
        "QFrame{background-color:rgba(68, 68, 68, 1);border-width:0px;border-bottom-left-radius:8px;"
        "border-top:1px solid rgba(89,89,89,1);}"));
    auto* layout = new QVBoxLayout(bar);
    layout->setSpacing(7);
    layout->setContentsMargins(4, 15, 4, 4);
    auto* save = new QToolButton(bar);
    save->setObjectName(QStringLiteral("saveGroupButton"));
    save->setFixedSize(72, 50);
    save->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    save->setIcon(QIcon(QStringLiteral(":/icon/svg/group-save.svg")));
    save->setIconSize(QSize(24, 24));
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(
        QStringLiteral("QToolButton, QToolButton:hover, QToolButton:pressed"
                       " { color: white; background: transparent; border: none; font-size: 11px; }"));
    connect(save, &QToolButton::clicked, this, &GroupController::onSaveGroupBtnClicked);
    layout->addWidget(save);
    layout->addStretch();
    return bar;
}

void GroupController::retranslate()
{
    m_titleBar->setTitle(tr("Temporary grouping"), 14, true, Qt::white);
    if (auto* save = findChild<QToolButton*>(QStringLiteral("saveGroupButton"))) {
        save->setText(tr("Save group"));
    }
    // Found by object name, like the save button; buildRetryPanel() sets the same name.
    if (auto* retry = findChild<QPushButton*>(QStringLiteral("retryButton"))) {
        retry->setText(tr("Try again"));
    }
    showRetryText();
}

// Rebuilds the sentence from the stored reason, so it can run both after a failure and on a
// language change. An empty reason is replaced by a general one, which keeps the text after the
// colon from being blank.
void GroupController::showRetryText()
{
    m_retryLabel->setText(
        tr("The group could not be opened: %1")
            .arg(m_applyFailure.isEmpty() ? tr("The devices could not be opened.") : m_applyFailure));
}

void GroupController::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // When the window loses activation, the release of a key still held down goes to another
        // window. Without this step the key would stay pressed on the devices.
        retranslate();
    } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        releaseHeldKeys();
    }
    KaWindowBase::changeEvent(event);
}

// Only the tile page is connected here. The player's key signals end in the same page slots as
// live keys and function buttons, while its touches have a slot of their own, apart from the one
// for the master view's touches.
void GroupController::mirrorMacros()
{
    MacroPlayer* player = m_master->macros()->player();
    connect(player, &MacroPlayer::touch, m_page, &SubControlPage::onMirroredTouch);
    connect(player, &MacroPlayer::text, m_page, &SubControlPage::onInputEvent);
    connect(player, &MacroPlayer::keyPressed, m_page, &SubControlPage::onKeyPressEvent);
    connect(player, &MacroPlayer::keyReleased, m_page, &SubControlPage::onKeyReleaseEvent);
    connect(player, &MacroPlayer::keyClicked, m_page, &SubControlPage::onFunctionBtnClicked);
}

void GroupController::buildRetryPanel()
{
    m_retryPanel = new QFrame(this);
    m_retryPanel->setObjectName(QStringLiteral("retryPanel"));
    m_retryPanel->setStyleSheet(QStringLiteral("#retryPanel { background: white; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(m_retryPanel);
    layout->setContentsMargins(16, 16, 16, 16);
    m_retryLabel = new QLabel(m_retryPanel);
    m_retryLabel->setWordWrap(true);
    // The label shows a message that came from the service; plain text keeps any markup in it from
    // being interpreted.
    m_retryLabel->setTextFormat(Qt::PlainText);
    m_retryLabel->setStyleSheet(QStringLiteral("color: #606266; font-size: 14px;"));
    layout->addWidget(m_retryLabel);
    auto* retry = new QPushButton(m_retryPanel);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: #FF9B7A; color: white; border: none;"
                                        " border-radius: 4px; padding: 6px 16px; }"));
    // Repeats the request with the devices of the last attempt. The panel is hidden first and
    // comes back only if this attempt fails too.
    connect(retry, &QPushButton::clicked, this, [this] {
        m_retryPanel->hide();
        applyDevices(m_devices);
    });
    layout->addWidget(retry, 0, Qt::AlignRight);
    m_retryPanel->setFixedSize(420, 130);
    m_retryPanel->hide();
}

void GroupController::updateWindowSize()
{
    // The window's own size, but never more than the screen it stands on offers (a high scale
    // factor leaves a small logical screen).
    const QRect area = availableArea();
    // The shadow surrounds the content on both sides, so it is taken off twice per axis. With a
    // shadow of 10 and an available area of 1280 x 672, 1260 x 652 remains and the content becomes
    // 1240 x 652. An invalid area leaves the full size.
    m_contentSize = area.isValid()
                        ? kContentSize.boundedTo(area.size() - QSize(2 * m_shadowWidth, 2 * m_shadowWidth))
                        : kContentSize;
    const int titleHeight = m_titleBar->height();
    // The master gets about a third of the width beside the side bar: at 1240 that is (1240 - 80)
    // * 0.33 = 382.8, cut to 382. The content height includes the title bar, so its height is
    // subtracted.
    m_master->setFixedSize(int((m_contentSize.width() - kSideBarWidth) * 0.33),
                           m_contentSize.height() - titleHeight);
    m_page->adjustSize();
    KaWindowBase::updateWindowSize();
    // Centres the panel over the content. At 1240 x 700 the 420 x 130 panel stands 410 from the
    // left and 285 from the top, each plus the shadow width.
    m_retryPanel->move(m_shadowWidth + (m_contentSize.width() - m_retryPanel->width()) / 2,
                       m_shadowWidth + (m_contentSize.height() - m_retryPanel->height()) / 2);
}

void GroupController::setGroupName(const QString& name)
{
    m_groupName = name;
    m_titleBar->setTitle(name, 14, true, Qt::white);
}

// QMap returns its keys sorted, and that order decides later which member becomes the master. The
// map is kept in m_devices for a retry and also copied into the reply handler, which needs its
// descriptive fields.
void GroupController::applyDevices(const QMap<QString, StreamingData>& devices)
{
    m_members = devices.keys();
    m_devices = devices;
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    const QJsonObject body{{QStringLiteral("action_type"), QStringLiteral("device_apply")},
                           {QStringLiteral("service_ids"), QJsonArray::fromStringList(m_members)}};
    m_http->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/batchActionDevice"), toJson(body),
        [this, devices](const ResponseData& response) {
            // A request can be answered and still be refused by the service. Both this case and a
            // transport error end in onApplyFailed(), so the retry panel appears either way.
            if (response.code != 200) {
                onApplyFailed(response.msg);
                return;
            }
            qCInfo(lcGroup).noquote()
                << QStringLiteral("batchActionDevice devcie_apply request success! ") +
                       QString::fromUtf8(
                           QJsonDocument(response.data.toObject()).toJson(QJsonDocument::Compact));
            onApplyReply(devices, response.data.toObject());
        },
        [this](const QString& error) { onApplyFailed(error); });
}

// Stores the reason before refreshing the label, because showRetryText() reads it from
// m_applyFailure. The toast disappears after a few seconds; the panel stays until its button is
// pressed.
void GroupController::onApplyFailed(const QString& message)
{
    qCWarning(lcGroup).noquote() << "batchActionDevice devcie_apply request failed!\nresponse data --> " +
                                        message;
    m_applyFailure = message;
    showRetryText();
    (new KaToast(this))
        ->showMessage(message.isEmpty() ? tr("The devices could not be opened.") : message, kToastSeconds);
    m_retryPanel->raise();
    m_retryPanel->show();
}

// Yields exactly one record per id, even for an id absent from the reply, so positions in the
// result match positions in `ids`. An absent entry is read as an empty JSON object.
QList<StreamingData> GroupController::recordsFromReply(const QStringList& ids,
                                                       const QMap<QString, StreamingData>& devices,
                                                       const QJsonObject& data)
{
    QList<StreamingData> records;
    for (const QString& id : ids) {
        StreamingData record = devices.value(id);
        const ApplyReply reply = ApplyReply::fromBatchEntry(data.value(id).toObject());
        record.padCode = reply.padCode;
        record.userId = reply.userId;
        record.sessionId = reply.sessionId;
        record.controlIp = reply.controlIp;
        record.controlPort = reply.controlPort;
        records.append(record);
    }
    return records;
}

void GroupController::onApplyReply(const QMap<QString, StreamingData>& devices, const QJsonObject& data)
{
    const QList<StreamingData> records = recordsFromReply(m_members, devices, data);
    // The views are built once: m_built makes a later reply do nothing. An empty list returns
    // before the flag is set, so a later attempt can still build.
    if (records.isEmpty() || m_built) {
        return;
    }
    m_built = true;
    // For members a, b and c, a goes to the master and b and c become tiles. A group of one gives
    // the page an empty list.
    m_master->setStreamingData(records.first());
    m_page->setControlledDevices(records.mid(1));
}

// Ids that are not in the member list are ignored, including those of members removed since the
// group was opened.
void GroupController::reconnectDevice(const QString& serviceId)
{
    if (!contains(serviceId)) {
        return;
    }
    if (serviceId == m_master->serviceId()) {
        m_master->restartStream();
    } else {
        m_page->reconnectController(serviceId);
    }
}

bool GroupController::keysReachDevices() const
{
    if (QApplication::activePopupWidget()) {
        return false;
    }
    // Looks only at direct children of the window that are visible dialogs. The retry panel is a
    // plain frame, so it does not hold keys back.
    for (QObject* child : children()) {
        auto* overlay = qobject_cast<QWidget*>(child);
        if (overlay && overlay->isVisible() && qobject_cast<QDialog*>(overlay)) {
            return false;
        }
    }
    QWidget* focus = focusWidget();
    return !qobject_cast<QLineEdit*>(focus) && !qobject_cast<QComboBox*>(focus);
}

void GroupController::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the save overlay here, before the check below, which would otherwise just hand
    // the key to the base class.
    if (m_saveDialog && m_saveDialog->isVisible() && event->key() == Qt::Key_Escape) {
        m_saveDialog->onCancelBtnClicked();
        return;
    }
    if (!keysReachDevices()) {
        KaWindowBase::keyPressEvent(event);
        return;
    }
    // The event is turned into a virtual key and then into the device's key code. Press and
    // release must use the same conversion, since the release is matched by this code.
    const int key = Keyboard::GetInstance()->getKeyCode(int(VirtualKey::of(event)));
    // Auto-repeat presses are forwarded again, but the set holds the code once, so a single
    // release clears it.
    m_heldKeys.insert(key);
    m_master->onKeyPressEvent(key);
    m_page->onKeyPressEvent(key);
    KaWindowBase::keyPressEvent(event);
}

// Does not ask keysReachDevices(): a key pressed before an overlay opened must still be released
// on the devices. Membership in m_heldKeys decides instead. Releases that auto-repeat generates
// while the key is down are skipped.
void GroupController::keyReleaseEvent(QKeyEvent* event)
{
    const int key = Keyboard::GetInstance()->getKeyCode(int(VirtualKey::of(event)));
    if (!event->isAutoRepeat() && m_heldKeys.remove(key)) {
        m_master->onKeyReleaseEvent(key);
        m_page->onKeyReleaseEvent(key);
    }
    KaWindowBase::keyReleaseEvent(event);
}

// Clearing the set afterwards means that a physical release arriving later finds no entry and is
// not sent a second time.
void GroupController::releaseHeldKeys()
{
    for (int key : qAsConst(m_heldKeys)) {
        m_master->onKeyReleaseEvent(key);
        m_page->onKeyReleaseEvent(key);
    }
    m_heldKeys.clear();
}

// Accepts the drag only if it carries local files; dragMoveEvent() applies the same test while the
// pointer moves, and dropEvent() reads the list again.
void GroupController::dragEnterEvent(QDragEnterEvent* event)
{
    if (!FileSendControl::localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void GroupController::dragMoveEvent(QDragMoveEvent* event)
{
    if (!FileSendControl::localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void GroupController::dropEvent(QDropEvent* event)
{
    const QStringList files = FileSendControl::localFiles(event->mimeData());
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    sendFilesToMembers(files);
}

void GroupController::sendFilesToMembers(const QStringList& paths)
{
    // Before the apply reply has been handled, the master has no device data and there are no
    // tiles to send to.
    if (!m_built) {
        return;
    }
    QList<GroupFileSend::Member> members;
    // The master goes in first, followed by the tiles in page order; failures in the final summary
    // are listed in this same order.
    members.append(
        {m_master->streamingData().aliasName, m_master->streamController(), m_master->videoView()});
    for (int i = 0; i < m_page->tileCount(); ++i) {
        if (SubController* tile = m_page->controllerAt(i)) {
            members.append({tile->aliasName(), tile->streamController(), tile->videoView()});
        }
    }
    m_fileSend->send(paths, members);
}

// Reads the clipboard once, so the master and every tile are given the same text.
void GroupController::onPasteText()
{
    const QString text = QApplication::clipboard()->text();
    m_master->pasteText(text);
    m_page->onInputEvent(text);
}

// Sends one action for a list of ids. The outcome is only logged: nothing in the window waits for
// it, and the handlers capture no pointer to the window.
void GroupController::postBatch(const QString& action, const QStringList& ids, const QString& okLine,
                                const QString& failLine)
{
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    const QJsonObject body{{QStringLiteral("action_type"), action},
                           {QStringLiteral("service_ids"), QJsonArray::fromStringList(ids)}};
    // For an unbind, any answered request takes the success line, whatever its code; the other
    // actions need code 200.
    const bool checkCode = action != QLatin1String("device_unbind");
    m_http->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/batchActionDevice"), toJson(body),
        [okLine, failLine, checkCode](const ResponseData& response) {
            if (!checkCode || response.code == 200) {
                qCInfo(lcGroup).noquote() << okLine;
            } else {
                qCWarning(lcGroup).noquote() << failLine << response.msg;
            }
        },
        [failLine, checkCode](const QString& error) {
            // The unbind's failure line carries no detail, and no space after it.
            if (checkCode) {
                qCWarning(lcGroup).noquote() << failLine << error;
            } else {
                qCWarning(lcGroup).noquote() << failLine;
            }
        });
}

void GroupController::onRestartAllController()
{
    postBatch(QStringLiteral("reboot"), m_members, QStringLiteral("restart all controller success"),
              QStringLiteral("restart all controller failed, error msg --->"));
}

// The id leaves the member list before the request is sent, so later saves, reboots and contains()
// no longer include it, whatever the service answers.
void GroupController::onRemoveController(QString serviceId)
{
    m_members.removeAll(serviceId);
    postBatch(QStringLiteral("device_unbind"), {serviceId}, QStringLiteral("unbind devices success!"),
              QStringLiteral("unbind devices failed!"));
}

// The member list stays as it is, because it records who belongs to the group and not who leads
// it.
void GroupController::onSetAsMainController(SubController* controller)
{
    m_master->setAsMaster(controller);
}

void GroupController::onSaveGroupBtnClicked()
{
    // The overlay is created at the first click and then reused, so its signals are connected only
    // once.
    if (!m_saveDialog) {
        m_saveDialog = new SaveGroupDialog(this);
        connect(m_saveDialog, &SaveGroupDialog::saveGroup, this, &GroupController::onSaveGroup);
        // The keyboard goes back to the master, so typing after the overlay reaches the members.
        connect(m_saveDialog, &SaveGroupDialog::closed, this, [this] {
            if (m_master->videoView()) {
                m_master->videoView()->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    // Set at each opening, since m_contentSize may have changed since the last one.
    m_saveDialog->setFixedSize(m_contentSize);
    m_saveDialog->move(kOverlayPos);
    m_saveDialog->show();
    m_saveDialog->raise();
    m_saveDialog->nameField()->setFocus(Qt::OtherFocusReason);
}

// Saves the members as they are at this moment, without those removed earlier. The title changes
// and updateGroup() is emitted only after code 200; a refusal or a transport error shows its
// message in a toast and leaves the name alone.
void GroupController::onSaveGroup(QString groupName)
{
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    const QJsonObject body{{QStringLiteral("action_type"), QStringLiteral("create")},
                           {QStringLiteral("cc_group_name"), groupName},
                           {QStringLiteral("service_ids"), QJsonArray::fromStringList(m_members)}};
    m_http->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/actionCcGroup"), toJson(body),
        [this, groupName](const ResponseData& response) {
            if (response.code != 200) {
                qCWarning(lcGroup).noquote() << "save group failed, error msg --->" << response.msg;
                (new KaToast(this))->showMessage(response.msg, kToastSeconds);
                return;
            }
            setGroupName(groupName);
            emit updateGroup();
            qCInfo(lcGroup) << "save group success";
        },
        [this](const QString& error) {
            qCWarning(lcGroup).noquote() << "save group failed, error msg --->" << error;
            (new KaToast(this))->showMessage(error, kToastSeconds);
        });
}

// exec() runs a nested event loop, in which this window can be closed and deleted. A caller that
// uses members after the answer has to check that the window still exists.
bool GroupController::ask(std::function<QString()> text)
{
    auto* dialog = new KaMaskTipsDialog(this);
    LanguageFollower::follow(dialog, [dialog, text] { dialog->setText(text()); });
    dialog->setFixedSize(m_contentSize);
    dialog->move(kOverlayPos);
    return dialog->exec() == QDialog::Accepted;
}

void GroupController::showExpiryNotice(const QString& serviceId, const QString& deviceId,
                                       const QString& minutes)
{
    // The master's id is empty until it has a device; without the first test, a notice with an
    // empty id would match it.
    if (!m_master->serviceId().isEmpty() && serviceId == m_master->serviceId()) {
        ask([deviceId, minutes] {
            return tr("The main control device %1 will expire in %2 minutes, which will affect group control "
                      "operations. Do you want to renew?")
                .arg(deviceId, minutes);
        });
    } else if (m_page->findController(serviceId)) {
        ask([deviceId, minutes] {
            return tr("The controlled device %1 will expire in %2 minutes, which will affect group control "
                      "operations. Do you want to renew?")
                .arg(deviceId, minutes);
        });
    }
}

void GroupController::onDeviceExpired(const QString& serviceId, const QString& deviceId)
{
    if (!m_master->serviceId().isEmpty() && serviceId == m_master->serviceId()) {
        // Guards against the window being deleted while the question is open. If the answer is no,
        // or the window is gone, nothing more is touched.
        QPointer<GroupController> self(this);
        if (!ask([] {
                return tr("The master has expired for recycling, shall I reassign the master for you and "
                          "start again?");
            }) ||
            !self) {
            return;
        }
        // The first tile is promoted before its removal is signalled, so it is still in place when
        // the master takes it over. With no tiles left, nothing happens.
        if (SubController* first = m_page->controllerAt(0)) {
            emit first->setAsMainController();
            emit first->removeController(true);
        }
        return;
    }
    if (SubController* tile = m_page->findController(serviceId)) {
        (new KaToast(this))->showMessage(tr("Expired device (%1) removed").arg(deviceId), kToastSeconds);
        emit tile->removeController(true);
    }
}
