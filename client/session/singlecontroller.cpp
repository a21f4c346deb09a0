#include "session/singlecontroller.h"

#include "keymap/keyboardmapeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "platform/virtualkey.h"
#include "session/devicesession.h"
#include "session/devicesound.h"
#include "session/keyforwarder.h"
#include "session/keymapmode.h"
#include "session/loadingpage.h"
#include "session/menubar.h"
#include "session/reconnectwidget.h"
#include "session/recordingcontrol.h"
#include "session/sessionlogging.h"
#include "session/standbywidget.h"
#include "session/statsoverlay.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/kacombobox.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

const QSize kInitialContentSize(390, 640);
constexpr int kMenuBarWidth = 50;
constexpr int kToastSeconds = 3;
constexpr int kMaximizedInset = 20;
constexpr int kQualityRowHeight = 45;
const char* const kQualityBoxStyle =
    "QComboBox { background: white; border: 1px solid #606266; color: #606266; }"
    "QComboBox QAbstractItemView { outline: none; background: white; selection-color: #FF9B7A; }"
    "QComboBox QAbstractItemView::item { background: white; color: #606266; font-size: 14px;"
    " height: 45px; }"
    "QComboBox QAbstractItemView::item:hover { background: rgba(245, 247, 250, 1); }"
    "QComboBox QAbstractItemView::item:selected { color: #FF9B7A; }"
    "QComboBox::drop-down { border: none; }"
    "QComboBox::down-arrow, QComboBox::down-arrow:on { image: url(:/icon/svg/up.svg); }";

} // namespace

SingleController::SingleController(QWidget* parent)
    : KaWindowBase(parent), m_session(new DeviceSession(DeviceSession::Role::DeviceWindow, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    QApplication::setKeyboardInputInterval(0);

    m_titleBar->setButtonType(KaTitleBarBase::MinClose);
    m_titleBar->setTitleBarColor(Qt::black);
    buildTitleTools();
    buildVideoPage();

    m_pages = new QStackedLayout;
    m_loadingPage = new LoadingPage(this);
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_videoPage);
    m_pages->setCurrentWidget(m_loadingPage);
    m_mainLayout->addLayout(m_pages);

    m_standby = new StandbyWidget(m_view);
    m_standby->move(0, 0);
    m_standby->hide();
    connect(m_standby, &StandbyWidget::sigResumeBtnClicked, this, &SingleController::onResumeBtnClicked);
    connect(m_standby, &StandbyWidget::sigExitBtnClicked, this, &SingleController::onExitBtnClicked);
    m_reconnect = new ReconnectWidget(m_view);
    connect(m_reconnect, &ReconnectWidget::sigGaveUp, m_session, &DeviceSession::giveUp);
    connect(m_reconnect, &ReconnectWidget::sigRetryBtnClicked, this, [this] {
        m_reconnect->restart();
        m_session->reapply();
    });
    connect(m_reconnect, &ReconnectWidget::sigCloseBtnClicked, this, &KaWindowBase::onBtnCloseClicked);
    m_view->installEventFilter(this);
    m_titleBar->installEventFilter(this);

    updateWindowSize();

    setMinimumSize(150, 250);
    m_contentSize = kInitialContentSize;
    setMoveOnEdgeResize(false);

    connectController();
    connectKeyMapping();
    m_recording = new RecordingControl(this, m_menuBar, m_session, m_view);
    m_stats = new StatsOverlay(m_view, streamController(), this, m_delayLabel);
    m_session->attachFileSend(this, m_view);
    m_session->sound()->setButton(m_menuBar->soundButton());

    auto* paste = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_V), this);
    connect(paste, &QShortcut::activated, this, &SingleController::onPasteText);
    connect(m_titleBar, &KaTitleBarBase::sigMaximizeShortcutActivated, this,
            &SingleController::onMaximizeShortcutActivated);
}

SingleController::~SingleController() = default;

void SingleController::buildTitleTools()
{
    m_titleTools = new QWidget;
    m_titleTools->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(m_titleTools);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addStretch();

    m_delayLabel = new QLabel(m_titleTools);
    m_delayLabel->setMouseTracking(true);
    m_delayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_delayLabel->setFixedSize(50, 40);
    m_delayLabel->setStyleSheet(
        QStringLiteral("background-color: transparent; color: white; font-size: 14px;"));
    layout->addWidget(m_delayLabel);

    m_qualityBox = new KaComboBox(m_titleTools);
    m_qualityBox->setFocusPolicy(Qt::NoFocus);
    m_qualityBox->setFixedSize(90, 32);
    m_qualityBox->addItems({QStringLiteral("Auto"), QStringLiteral("720P HQ"), QStringLiteral("720P"),
                            QStringLiteral("576P"), QStringLiteral("480P"), QStringLiteral("240P")});
    m_qualityBox->setStyleSheet(QLatin1String(kQualityBoxStyle));
    // The style's item height is not applied to the rows of a delegate-painted popup.
    m_qualityBox->setRowHeight(kQualityRowHeight);
    layout->addWidget(m_qualityBox);

    m_titleBar->addCustomWidget(m_titleTools);
}

void SingleController::buildVideoPage()
{
    m_videoPage = new QWidget(this);
    m_videoPage->setMouseTracking(true);
    auto* layout = new QHBoxLayout(m_videoPage);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_view = new VideoView(this);
    m_view->setMinimumSize(100, 100);
    layout->addWidget(m_view);

    m_menuBar = new MenuBar(this);
    m_menuBar->setFocusPolicy(Qt::NoFocus);
    m_menuBar->setFixedWidth(kMenuBarWidth);
    layout->addWidget(m_menuBar);

    connect(m_view, &VideoView::screenRotation, this, &SingleController::onScreenRotation,
            Qt::DirectConnection);
    connect(m_menuBar, &MenuBar::screenCaptureBtnClicked, m_view, &VideoView::onScreenCaptureBtnClicked);
    connect(m_menuBar, &MenuBar::screenRotateBtnClicked, this, &SingleController::onScreenRotateBtnClicked);
    m_keyMap = new KeyMapMode(this, m_view, m_titleTools, layout);
}

void SingleController::connectKeyMapping()
{
    const KeyboardMapEditor* editor = m_keyMap->editor();
    m_keyMap->watchStream(streamController());
    connect(m_menuBar, &MenuBar::keyboardMapBtnClicked, this, &SingleController::onKeyboardMapBtnClicked);
    connect(m_menuBar, &MenuBar::applyKeyBindingBtnClicked, this,
            &SingleController::onApplyKeyBindingBtnClicked);
    connect(editor, &KeyboardMapEditor::sigSaveAndClose, this,
            &SingleController::onSaveAndCloseKeyboardEditor);
    connect(editor, &KeyboardMapEditor::sigAuxiliaryClickBtnClicked, this,
            &SingleController::onAuxiliaryClickBtnClicked);
    connect(editor, &KeyboardMapEditor::sigAuxiliaryCrosshairClicked, this,
            &SingleController::onAuxiliaryCrosshairClicked);
    connect(editor, &KeyboardMapEditor::sigAuxiliaryWalkingClicked, this,
            &SingleController::onAuxiliaryWalkingClicked);
    connect(editor, &KeyboardMapEditor::sigCreateAuxiliaryClickKey, this,
            &SingleController::onCreateAuxiliaryClickKey);
    connect(editor, &KeyboardMapEditor::sigCreateAuxiliaryCrosshairKey, this,
            &SingleController::onCreateAuxiliaryCrosshairKey);
    connect(editor, &KeyboardMapEditor::sigCreateAuxiliaryWalkingKey, this,
            &SingleController::onCreateAuxiliaryWalkingKey);
}

void SingleController::onKeyboardMapBtnClicked()
{
    m_keyMap->onKeyboardMapBtnClicked();
}
void SingleController::onSaveAndCloseKeyboardEditor()
{
    m_keyMap->onSaveAndCloseKeyboardEditor();
}
void SingleController::onExitKeyBoardEditBtnClicked()
{
    m_keyMap->onExitKeyBoardEditBtnClicked();
}
void SingleController::onApplyKeyBindingBtnClicked()
{
    m_keyMap->onApplyKeyBindingBtnClicked();
}
void SingleController::onTutorialBtnClicked()
{
    m_keyMap->onTutorialBtnClicked();
}
void SingleController::onUploadBtnClicked()
{
    m_keyMap->onUploadBtnClicked();
}
void SingleController::onShareConfig()
{
    m_keyMap->onShareConfig();
}
void SingleController::onAuxiliaryClickBtnClicked()
{
    m_keyMap->onCreateAuxiliaryClickKey();
}
void SingleController::onAuxiliaryCrosshairClicked()
{
    m_keyMap->onCreateAuxiliaryCrosshairKey();
}
void SingleController::onAuxiliaryWalkingClicked()
{
    m_keyMap->onCreateAuxiliaryWalkingKey();
}
void SingleController::onCreateAuxiliaryClickKey()
{
    m_keyMap->onCreateAuxiliaryClickKey();
}
void SingleController::onCreateAuxiliaryCrosshairKey()
{
    m_keyMap->onCreateAuxiliaryCrosshairKey();
}
void SingleController::onCreateAuxiliaryWalkingKey()
{
    m_keyMap->onCreateAuxiliaryWalkingKey();
}

void SingleController::connectController()
{
    StreamController* controller = streamController();
    m_session->showIn(m_view);
    connect(m_view, &VideoView::touchEvent, controller, &StreamController::onTouchEvent);
    connect(m_view, &VideoView::inputEvent, controller, &StreamController::onInputEvent);
    connect(m_menuBar, &MenuBar::functionBtnClicked, m_session, &DeviceSession::clickFunctionKey);
    connect(m_qualityBox, qOverload<int>(&QComboBox::currentIndexChanged), m_session, &DeviceSession::setQuality);
    connect(m_view, &VideoView::touchEvent, this, &SingleController::onOperation);
    connect(m_view, &VideoView::inputEvent, this, &SingleController::onOperation);
    connect(m_menuBar, &MenuBar::functionBtnClicked, this, &SingleController::onOperation);
    connect(m_session, &DeviceSession::playInfo, this, &SingleController::onPlayInfo);
    connect(m_session, &DeviceSession::connectionStateChanged, this, &SingleController::onConnectionStateChanged);
    connect(m_session, &DeviceSession::streamingStarted, this,
            [this] { m_pages->setCurrentWidget(m_videoPage); });
    connect(m_session, &DeviceSession::applyFailed, this,
            [this](const QString& message) { (new KaToast(this))->showMessage(message, kToastSeconds); });
}

void SingleController::applyDevice(const QString& serviceId)
{
    m_session->apply(serviceId);
}

void SingleController::onConnectionStateChanged(int state, int)
{
    if (state == SWDataSourceListener::StateConnected) {
        m_reconnect->hideOverlay();
        return;
    }
    if (state != SWDataSourceListener::StateReconnecting ||
        m_reconnect->state() == ReconnectWidget::State::Unreachable) {
        return;
    }
    fitStandbyToView();
    m_reconnect->streamDown();
    m_delayLabel->clear();
}

void SingleController::setTitle(const QString& text)
{
    m_title = text;
    m_titleBar->setTitle(text, 14, true, Qt::white);
    setWindowTitle(text);
}

void SingleController::setStandbyTime(int minutes)
{
    m_standbyMinutes = minutes;
    restartStandbyTimer();
}

void SingleController::restartStandbyTimer()
{
    if (m_standbyTimerId != -1) {
        killTimer(m_standbyTimerId);
        m_standbyTimerId = -1;
    }
    if (m_standbyMinutes > 0) {
        m_standbyTimerId = startTimer(m_standbyMinutes * 60000, Qt::CoarseTimer);
    }
}

VideoView* SingleController::videoView() const
{
    return m_view;
}

StreamController* SingleController::streamController() const
{
    return m_session->streamController();
}

KeyForwarder* SingleController::keyForwarder() const
{
    return m_session->keyForwarder();
}

DeviceClipboard* SingleController::deviceClipboard() const
{
    return m_session->clipboard();
}

FileSendControl* SingleController::fileSend() const
{
    return m_session->fileSend();
}

DeviceSound* SingleController::sound() const
{
    return m_session->sound();
}

const StreamingData& SingleController::device() const
{
    return m_session->device();
}

bool SingleController::isStreaming() const
{
    return m_pages->currentWidget() == m_videoPage;
}

bool SingleController::isStandbyShown() const
{
    return !m_standby->isHidden();
}

QString SingleController::delayText(const QString& playInfo)
{
    const QJsonObject info = QJsonDocument::fromJson(playInfo.toUtf8()).object();
    const int delay = int(info.value(QStringLiteral("delayTime")).toDouble(0));
    return QStringLiteral("%1ms").arg(delay);
}

void SingleController::onPlayInfo(const QString& info)
{
    m_delayLabel->setText(delayText(info));
}

void SingleController::onOperation()
{
    restartStandbyTimer();
}

void SingleController::onPasteText()
{
    m_session->sendText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void SingleController::onResumeBtnClicked()
{
    m_standby->hide();
    m_session->setStandby(false);
}

void SingleController::onExitBtnClicked()
{
    close();
}

void SingleController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_standbyTimerId || m_standbyTimerId == -1) {
        KaWindowBase::timerEvent(event);
        return;
    }
    if (m_standbyMinutes < 0) {
        return;
    }
    m_keyMap->releaseHeldInput();
    fitStandbyToView();
    m_standby->show();
    m_standby->raise();
    m_session->setStandby(true);
}

void SingleController::keyPressEvent(QKeyEvent* event)
{
    keyForwarder()->keyPress(VirtualKey::of(event), event->text());
    KaWindowBase::keyPressEvent(event);
}

void SingleController::keyReleaseEvent(QKeyEvent* event)
{
    keyForwarder()->keyRelease(VirtualKey::of(event), event->isAutoRepeat());
    KaWindowBase::keyReleaseEvent(event);
}

void SingleController::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        keyForwarder()->releaseAll();
    }
    KaWindowBase::changeEvent(event);
}

bool SingleController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize) {
        fitStandbyToView();
    }
    if (watched == m_titleBar && event->type() == QEvent::Resize) {
        fitTitleTools();
    }
    if (watched == m_view && event->type() == QEvent::FocusOut) {
        keyForwarder()->releaseAll();
    }
    return KaWindowBase::eventFilter(watched, event);
}

void SingleController::fitStandbyToView()
{
    if (!m_standby || !m_view) {
        return;
    }
    m_standby->setFixedSize(m_view->size());
    m_standby->updateLayout();
    m_reconnect->setGeometry(m_view->rect());
}

void SingleController::fitTitleTools()
{
    const int room = m_titleBar->customAreaRoom();
    const int quality = m_qualityBox->width();
    m_qualityBox->setVisible(room >= quality);
    m_delayLabel->setVisible(room >= quality + m_titleTools->layout()->spacing() + m_delayLabel->width());
}

void SingleController::onScreenRotateBtnClicked()
{
    m_orientation = ScreenOrientation(m_orientation ^ 3);
    m_contentSize = QSize(m_menuBar->width() + m_view->height(), m_titleBar->height() + m_view->width());
    m_view->setScreenOrientation(m_orientation);
    m_keyMap->setOrientation(m_orientation);
    updateWindowSize();
}

void SingleController::onScreenRotation(ScreenOrientation orientation)
{
    if (orientation == m_orientation) {
        return;
    }
    m_orientation = orientation;
    m_keyMap->setOrientation(orientation);
    m_contentSize = QSize(m_menuBar->width() + m_view->height(), m_titleBar->height() + m_view->width());
    updateWindowSize();
}

QRect SingleController::availableGeometry() const
{
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen) {
        screen = this->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

QSize SingleController::chromeSize() const
{
    return QSize(m_menuBar->width(), m_titleBar->height());
}

QSize SingleController::maximizedContentSize(const QRect& available) const
{
    QSize bound = available.size();
    if (m_orientation == Landscape) {
        bound.setWidth(qMin(bound.width(), kMaxLandscapeWidth));
    }
    // The view, not the whole content, keeps the device's aspect: the bars have fixed sizes.
    const QSize device = m_orientation == Landscape ? QSize(1280, 720) : QSize(720, 1280);
    return device.scaled(bound - chromeSize(), Qt::KeepAspectRatio) + chromeSize();
}

void SingleController::updateWindowSize()
{
    int extent = 0;
    if (m_orientation == Landscape) {
        setMinimumSize(250, 150);
        setAspectRatio(kLandscapeRatio);
        extent = m_contentSize.height();
    } else {
        setMinimumSize(150, 250);
        setAspectRatio(kPortraitRatio);
        extent = m_contentSize.width();
    }
    if (m_menuBar) {
        m_menuBar->setVisible(extent > kMenuBarMinExtent && !(m_keyMap && m_keyMap->isActive()));
    }
    if (m_maximized) {
        const QRect available = availableGeometry();
        if (available.isValid()) {
            m_contentSize = maximizedContentSize(available) - QSize(kMaximizedInset, kMaximizedInset);
        }
    }
    KaWindowBase::updateWindowSize();
    if (m_standby) {
        fitStandbyToView();
        m_standby->setOrientation(m_orientation);
    }
    if (m_keyMap) {
        m_keyMap->manager()->relayoutKeys();
    }
}

void SingleController::onMaximizeShortcutActivated()
{
    if (!m_maximized) {
        const QRect available = availableGeometry();
        if (!available.isValid()) {
            return;
        }
        const QRect geometry(available.topLeft(), maximizedContentSize(available));
        m_titleBar->saveRestoreInfo(pos(), m_contentSize);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        m_contentSize = geometry.size() - QSize(kMaximizedInset, kMaximizedInset);
        m_maximizedOrientation = m_orientation;
        m_maximized = true;
        setSizeLocked(true);
        m_titleBar->setDraggable(false);
        setGeometry(geometry);
        updateWindowSize();
        return;
    }
    const QRect restore = m_titleBar->restoreInfo();
    QSize content = restore.size();
    if (m_orientation != m_maximizedOrientation) {
        // The saved view turns; the bars stay where they are.
        content = (content - chromeSize()).transposed() + chromeSize();
    }
    m_contentSize = content;
    m_maximized = false;
    setSizeLocked(false);
    m_titleBar->setDraggable(true);
    m_mainLayout->setContentsMargins(m_shadowWidth, m_shadowWidth, m_shadowWidth, m_shadowWidth);
    move(restore.topLeft());
    updateWindowSize();
}
