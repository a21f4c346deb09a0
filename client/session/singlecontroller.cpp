/*
 * Builds the device window and routes events between its parts. The constructor makes the title
 * tools and video page first, then the overlays and the frame that take them as arguments, and
 * only then connects signals. Input from the view, the bar and the keyboard goes to the stream
 * controller or the session, and also restarts the standby period. Session signals come back to
 * switch from the loading page to the video, update the title tools and show or hide the reconnect
 * overlay. Held keys are released on the device when the window or the view loses focus.
 */
#include "session/singlecontroller.h"

#include "platform/virtualkey.h"
#include "session/devicesession.h"
#include "session/devicesound.h"
#include "session/devicewindowframe.h"
#include "session/keyforwarder.h"
#include "session/loadingpage.h"
#include "session/macrocontrol.h"
#include "session/macroformat.h"
#include "session/menubar.h"
#include "session/reconnectwidget.h"
#include "session/recordingcontrol.h"
#include "session/screencapture.h"
#include "session/sessionlogging.h"
#include "session/shortcutsdialog.h"
#include "session/standbycontrol.h"
#include "session/standbywidget.h"
#include "session/statsoverlay.h"
#include "session/streamcontroller.h"
#include "session/titletools.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/kacombobox.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

const QSize kInitialContentSize(390, 640);
constexpr int kToastSeconds = 3;

} // namespace

SingleController::SingleController(QWidget* parent)
    : KaWindowBase(parent), m_session(new DeviceSession(DeviceSession::Role::DeviceWindow, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    // Static in QApplication, so this applies to the whole program and not just to this window.
    QApplication::setKeyboardInputInterval(0);

    m_titleBar->setButtonType(KaTitleBarBase::MinMaxClose);
    m_titleBar->setTitleBarColor(Qt::black);
    buildTitleTools();
    buildVideoPage();

    m_pages = new QStackedLayout;
    m_loadingPage = new LoadingPage(this);
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_videoPage);
    m_pages->setCurrentWidget(m_loadingPage);
    m_mainLayout->addLayout(m_pages);

    // Needs m_view and m_keyMap, both set by buildVideoPage(); connectController() further down in
    // turn relies on the standby object, because onOperation() uses it without a check.
    m_standby = new StandbyControl(m_view, m_session, m_keyMap, this);
    connect(m_standby->widget(), &StandbyWidget::sigExitBtnClicked, this,
            &SingleController::onExitBtnClicked);
    m_reconnect = new ReconnectWidget(m_view);
    connect(m_reconnect, &ReconnectWidget::sigGaveUp, m_session, &DeviceSession::giveUp);
    // The overlay is restarted before the session applies again, because
    // onConnectionStateChanged() ignores a reconnecting state while the overlay is still
    // Unreachable.
    connect(m_reconnect, &ReconnectWidget::sigRetryBtnClicked, this, [this] {
        m_reconnect->restart();
        m_session->reapply();
    });
    connect(m_reconnect, &ReconnectWidget::sigCloseBtnClicked, this, &KaWindowBase::onBtnCloseClicked);
    // From here resize events reach eventFilter() although m_frame is still null, hence the check
    // there.
    m_view->installEventFilter(this);
    m_titleBar->installEventFilter(this);
    // Made after every part it is handed; a part created later than this would be passed as null.
    m_frame = new DeviceWindowFrame(this, {m_videoPage, m_view, m_menuBar, m_keyMap, m_standby, m_reconnect,
                                           m_contentSize, m_backgroundColor});

    updateWindowSize();

    setMinimumSize(150, 250);
    m_contentSize = kInitialContentSize;
    setMoveOnEdgeResize(false);

    connectController();
    m_keyMap->watchStream(streamController());
    m_keyMap->connectBar(m_menuBar);
    ShortcutsDialog::install(this, m_menuBar);
    m_recording = new RecordingControl(this, m_menuBar, m_session, m_view);
    m_macros = new MacroControl(this, m_session, m_view, m_menuBar->macroRecordButton(),
                                m_menuBar->macroPlayButton());
    // A function key click has three receivers: the session presses the key, onOperation()
    // restarts standby, and this one offers the key code to the macro recorder.
    connect(m_menuBar, &MenuBar::functionBtnClicked, m_macros,
            [this](int code) { m_macros->recordKey(MacroStep::kKeyClick, code); });
    m_stats = new StatsOverlay(m_view, streamController(), this, m_titleTools->delayLabel());
    m_capture = new ScreenCapture(this, m_view, streamController(), this);
    connect(m_menuBar, &MenuBar::screenCaptureBtnClicked, m_capture, &ScreenCapture::start);
    m_session->attachFileSend(this, m_view);
    m_session->sound()->setButton(m_menuBar->soundButton());

    // A matching shortcut takes the key press before keyPressEvent(), so the V of Ctrl+V is not
    // also forwarded as a key.
    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this);
    connect(paste, &QShortcut::activated, this, &SingleController::onPasteText);
}

SingleController::~SingleController() = default;

void SingleController::buildTitleTools()
{
    m_titleTools = new TitleTools;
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
    // Keeps the bar itself from taking focus from the view, whose FocusOut makes eventFilter()
    // release the held keys.
    m_menuBar->setFocusPolicy(Qt::NoFocus);
    m_menuBar->setFixedWidth(DeviceWindowFrame::kMenuBarWidth);
    layout->addWidget(m_menuBar);

    // Direct, so the window has handled the new orientation before the view's emit returns.
    connect(m_view, &VideoView::screenRotation, this, &SingleController::onScreenRotation,
            Qt::DirectConnection);
    connect(m_menuBar, &MenuBar::screenRotateBtnClicked, this, &SingleController::onScreenRotateBtnClicked);
    // Takes the page's layout as well, so the view and the bar are already in it at this point.
    m_keyMap = new KeyMapMode(this, m_view, m_titleTools, layout);
}

void SingleController::connectController()
{
    StreamController* controller = streamController();
    m_session->showIn(m_view);
    connect(m_view, &VideoView::touchEvent, controller, &StreamController::onTouchEvent);
    connect(m_view, &VideoView::inputEvent, controller, &StreamController::onInputEvent);
    connect(m_menuBar, &MenuBar::functionBtnClicked, m_session, &DeviceSession::clickFunctionKey);
    connect(qualityBox(), qOverload<int>(&QComboBox::currentIndexChanged), m_session,
            &DeviceSession::setQuality);
    connect(m_view, &VideoView::touchEvent, this, &SingleController::onOperation);
    connect(m_view, &VideoView::inputEvent, this, &SingleController::onOperation);
    connect(m_menuBar, &MenuBar::functionBtnClicked, this, &SingleController::onOperation);
    connect(m_session, &DeviceSession::playInfo, m_titleTools, &TitleTools::showPlayInfo);
    connect(m_session, &DeviceSession::connectionStateChanged, this,
            &SingleController::onConnectionStateChanged);
    // Nothing switches back to the loading page, so a later connection loss is shown by the
    // overlay on top of the video.
    connect(m_session, &DeviceSession::streamingStarted, this,
            [this] { m_pages->setCurrentWidget(m_videoPage); });
    connect(m_session, &DeviceSession::applyFailed, this,
            [this](const QString& message) { (new KaToast(this))->showMessage(message, kToastSeconds); });
}

// Only two states matter here: connected hides the overlay and reconnecting raises it. Other
// states change nothing.
void SingleController::onConnectionStateChanged(int state, int)
{
    if (state == SWDataSourceListener::StateConnected) {
        m_reconnect->hideOverlay();
        return;
    }
    // Once the overlay has reached Unreachable, further reconnecting notices leave it so; the
    // retry button or a connection gets it out of that state.
    if (state != SWDataSourceListener::StateReconnecting ||
        m_reconnect->state() == ReconnectWidget::State::Unreachable) {
        return;
    }
    m_frame->fitOverlays();
    // The picture froze when the link went quiet, not when the loss was noticed: a device that
    // streams pings all the time, so it fell silent at most kQuietLinkMs ago (a still screen may
    // have sent its last picture long before).
    const qint64 sinceFrame = m_view->msSinceLastFrame();
    // A negative age counts as 0, and a larger one is capped: with a last picture 60000 ms ago on
    // a still screen, the overlay is told kQuietLinkMs if that is smaller, not a full minute.
    m_reconnect->streamDown(sinceFrame < 0 ? 0
                                           : qMin<qint64>(sinceFrame, SWDataSourceListener::kQuietLinkMs));
    m_titleTools->clearDelay();
}

void SingleController::setTitle(const QString& text)
{
    m_title = text;
    m_titleBar->setTitle(text, 14, true, Qt::white);
    setWindowTitle(text);
}

// Tells which page is shown, not whether the link is up: it stays true while the session
// reconnects.
bool SingleController::isStreaming() const
{
    return m_pages->currentWidget() == m_videoPage;
}

void SingleController::onPasteText()
{
    if (m_standby->isShown()) {
        return;
    }
    // Restarts standby even when the clipboard holds no text, since the key press itself is the
    // operation.
    onOperation();
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    m_session->sendText(text);
    // The recorder gets the same string the session was given, so a macro does not depend on what
    // the clipboard holds when it is played.
    m_macros->recordText(text);
}

void SingleController::timerEvent(QTimerEvent* event)
{
    // The standby timer's events arrive at this window, so fire() is asked first; an id it does
    // not claim goes to the base class, whose own timers would otherwise stop working.
    if (!m_standby->fire(event->timerId())) {
        KaWindowBase::timerEvent(event);
    }
}

void SingleController::keyPressEvent(QKeyEvent* event)
{
    // The overlay keeps the keys it has focus for; this catches those that reach the window itself.
    if (m_standby->isShown()) {
        // Accepted and dropped: a key neither reaches the device nor counts as operation during
        // standby, so typing does not end it.
        event->accept();
        return;
    }
    onOperation();
    keyForwarder()->keyPress(VirtualKey::of(event), event->text());
    KaWindowBase::keyPressEvent(event);
}

void SingleController::keyReleaseEvent(QKeyEvent* event)
{
    // Not held back during standby, unlike presses, so a key that was down when the overlay
    // appeared is still released. The auto-repeat flag lets the forwarder tell the releases Qt
    // reports for a held key from the real one.
    keyForwarder()->keyRelease(VirtualKey::of(event), event->isAutoRepeat());
    KaWindowBase::keyReleaseEvent(event);
}

void SingleController::changeEvent(QEvent* event)
{
    // The event comes on both gaining and losing activation. After a loss the key releases go to
    // another window, so the keys held on the device must be let go here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        keyForwarder()->releaseAll();
    }
    KaWindowBase::changeEvent(event);
}

// Only watches: no branch consumes the event, and the base class decides the result.
bool SingleController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize && m_frame) {
        m_frame->fitOverlays();
    }
    if (watched == m_titleBar && event->type() == QEvent::Resize) {
        m_titleTools->fitInto(m_titleBar->customAreaRoom());
    }
    // Covers focus moving to another widget while the window stays active, which changeEvent()
    // does not see.
    if (watched == m_view && event->type() == QEvent::FocusOut) {
        keyForwarder()->releaseAll();
    }
    return KaWindowBase::eventFilter(watched, event);
}

void SingleController::updateWindowSize()
{
    // Without a frame, as early in construction, the base's layout pass runs alone; afterwards the
    // frame takes over the whole pass.
    if (m_frame) {
        m_frame->updateWindowSize();
    } else {
        KaWindowBase::updateWindowSize();
    }
}
