/*
 * Builds the master's part of a group window and passes input on to the DeviceSession behind it.
 * Touch and typed input on the video goes straight to the session's StreamController, while the
 * bar's device keys, pasted text and key presses go to the session and then to the macro recorder.
 * The device record is held by the session, so streamingData(), restartStream() and the swap in
 * setAsMaster() read it from there. Resizing and rotation both end in updateVideoSize(), which
 * fits the video into the space the name bar and the function bar leave.
 */
#include "group/maincontroller.h"

#include "group/grouplogging.h"
#include "group/subcontroller.h"
#include "session/devicesession.h"
#include "session/devicesound.h"
#include "session/macrocontrol.h"
#include "session/macroformat.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "widgets/menubutton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Device key types of the function bar.
constexpr int kKeyVolumeUp = 115;
constexpr int kKeyVolumeDown = 114;
constexpr int kKeyBack = 158;
constexpr int kKeyHome = 172;
constexpr int kKeyMenu = 139;

} // namespace

// The order matters: buildFunctionBar() creates the sound and macro buttons that are handed to
// DeviceSound and MacroControl further down, and m_view has to exist before it is laid out,
// connected and given to the session.
MainController::MainController(QWidget* parent)
    : QWidget(parent), m_session(new DeviceSession(DeviceSession::Role::GroupMaster, this))
{
    m_outerLayout = new QVBoxLayout(this);
    m_outerLayout->setSpacing(0);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);

    auto* nameBar = new QFrame(this);
    nameBar->setObjectName(QStringLiteral("nameBar"));
    nameBar->setFixedHeight(kNameBarHeight);
    nameBar->setStyleSheet(QStringLiteral(
        "#nameBar { background-color: rgba(85, 85, 85, 1); border-top: 1px solid rgba(89, 89, 89, 1); }"));
    auto* nameLayout = new QHBoxLayout(nameBar);
    nameLayout->setSpacing(20);
    nameLayout->setContentsMargins(15, 0, 15, 0);
    m_nameLabel = new QLabel(nameBar);
    m_nameLabel->setFixedHeight(kNameBarHeight);
    // A name with angle brackets is shown literally instead of being read as rich text.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setStyleSheet(QStringLiteral("background: transparent; color: white; font-size: 16px;"));
    nameLayout->addWidget(m_nameLabel);
    m_outerLayout->addWidget(nameBar);

    m_innerLayout = new QHBoxLayout;
    m_innerLayout->setSpacing(0);
    m_innerLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new VideoView(this);
    m_innerLayout->addWidget(m_view, 0, Qt::AlignTop | Qt::AlignLeft);
    m_innerLayout->addWidget(buildFunctionBar());
    m_outerLayout->addLayout(m_innerLayout);

    StreamController* controller = m_session->streamController();
    m_session->showIn(m_view);
    connect(m_view, &VideoView::touchEvent, controller, &StreamController::onTouchEvent);
    connect(m_view, &VideoView::inputEvent, controller, &StreamController::onInputEvent);
    connect(m_view, &VideoView::screenRotation, this, &MainController::onScreenRotation);
    // Connected before the macro recorder below. Qt calls slots in the order of their connection,
    // so a click reaches the session before it is recorded.
    connect(this, &MainController::functionBtnClicked, m_session, &DeviceSession::clickFunctionKey);
    // The master is the group's one device with sound; the tiles never ask for theirs.
    m_session->sound()->setButton(m_soundButton);
    m_macros = new MacroControl(this, m_session, m_view, m_macroRecordButton, m_macroPlayButton);
    connect(this, &MainController::functionBtnClicked, m_macros,
            [this](int keyType) { m_macros->recordKey(MacroStep::kKeyClick, keyType); });
}

// The buttons stand from top to bottom in the order of the add() calls, and the stretch pushes
// back, home and menu to the lower end. Device keys emit functionBtnClicked() with their key type,
// and restart is passed on as restartBtnClicked() for the owner to act on. The sound and macro
// buttons get no click handler here, since the constructor hands them to the objects that use
// them.
QWidget* MainController::buildFunctionBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("functionBar"));
    bar->setFixedWidth(kBarWidth);
    bar->setStyleSheet(QStringLiteral("#functionBar { background-color: rgba(111, 111, 111, 1); }"));
    auto* layout = new QVBoxLayout(bar);
    layout->setSpacing(20);
    layout->setContentsMargins(6, 10, 6, 10);
    // tip: untranslated (QT_TR_NOOP); null for the sound button, whose tip follows its state.
    auto add = [this, bar, layout](const char* icon, const char* tip) {
        auto* button = new MenuButton(bar);
        button->setFixedSize(24, 24);
        button->setIconSize(QSize(24, 24));
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        if (tip) {
            button->setTipText(tr(tip));
            // Keeps the untranslated literal, which lives as long as the program, so that
            // changeEvent() can translate it again.
            m_tips.append({button, tip});
        }
        button->setStyleSheet(QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed"
                                             " { background: transparent; border: none; }"));
        layout->addWidget(button);
        return button;
    };
    // Makes the click handler for one key type. keyType is captured by value because the handler
    // outlives this call.
    auto key = [this](int keyType) { return [this, keyType] { emit functionBtnClicked(keyType); }; };
    connect(add(":/icon/svg/volume-up.svg", QT_TR_NOOP("Volume up")), &QPushButton::clicked, this,
            key(kKeyVolumeUp));
    connect(add(":/icon/svg/volume-down.svg", QT_TR_NOOP("Volume down")), &QPushButton::clicked, this,
            key(kKeyVolumeDown));
    m_soundButton = add(":/icon/svg/sound.svg", nullptr);
    // This first tip is not entered in m_tips, so changeEvent() does not overwrite a tip that has
    // since followed the sound's state.
    m_soundButton->setTipText(tr("Mute sound"));
    m_macroRecordButton = add(":/icon/svg/macroRecord.svg", QT_TR_NOOP("Record a macro (Ctrl+Alt+M)"));
    m_macroPlayButton = add(":/icon/svg/macroPlay.svg", QT_TR_NOOP("Play a macro (Ctrl+Alt+P)"));
    connect(add(":/icon/svg/group-reboot.svg", QT_TR_NOOP("Restart")), &QPushButton::clicked, this,
            &MainController::restartBtnClicked);
    layout->addStretch();
    connect(add(":/icon/svg/group-back.svg", QT_TR_NOOP("Go back")), &QPushButton::clicked, this,
            key(kKeyBack));
    connect(add(":/icon/svg/group-home.svg", QT_TR_NOOP("Home page")), &QPushButton::clicked, this,
            key(kKeyHome));
    connect(add(":/icon/svg/group-menu.svg", QT_TR_NOOP("Menu")), &QPushButton::clicked, this, key(kKeyMenu));
    return bar;
}

void MainController::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (const auto& tip : m_tips) {
            tip.first->setTipText(tr(tip.second));
        }
    }
    QWidget::changeEvent(event);
}

// start() returns false for a record without connection values, and the label then carries the
// failure text. The next successful start puts the plain name back.
void MainController::setStreamingData(const StreamingData& data)
{
    if (!m_session->start(data)) {
        qCWarning(lcGroup).noquote() << "no connection values for master device" << data.serviceId;
        m_nameLabel->setText(tr("%1 (could not connect)").arg(data.aliasName));
        return;
    }
    m_nameLabel->setText(data.aliasName);
}

void MainController::restartStream()
{
    setStreamingData(streamingData());
}

// The tile's record is copied first, because the tile's setStreamingData() overwrites it. With A
// as master and B on the tile, the tile starts A while tileData still holds B, which the master
// starts next. A null tile changes nothing.
void MainController::setAsMaster(SubController* tile)
{
    if (!tile) {
        return;
    }
    const StreamingData tileData = tile->streamingData();
    tile->setStreamingData(streamingData());
    setStreamingData(tileData);
}

void MainController::pasteText(const QString& text)
{
    m_session->sendText(text);
    m_macros->recordText(text);
}

// Press and release are recorded as two separate steps, unlike a key of the function bar, which is
// recorded as one click.
void MainController::onKeyPressEvent(int keyType)
{
    m_session->pressKey(keyType);
    m_macros->recordKey(MacroStep::kKeyPress, keyType);
}

void MainController::onKeyReleaseEvent(int keyType)
{
    m_session->releaseKey(keyType);
    m_macros->recordKey(MacroStep::kKeyRelease, keyType);
}

void MainController::onScreenRotation(ScreenOrientation orientation)
{
    if (orientation == m_orientation) {
        return;
    }
    m_orientation = orientation;
    updateVideoSize();
}

// Takes the bar's width and the name's height off first. A view of 635 x 836 leaves 600 x 800 in
// portrait; in landscape the height follows from the width alone, 600 * 0.568 = 340.8, cut to 340.
QSize MainController::videoSizeFor(const QSize& viewSize, ScreenOrientation orientation)
{
    const int w = viewSize.width() - kBarWidth;
    const int h = viewSize.height() - kNameBarHeight;
    if (orientation == Landscape) {
        return QSize(w, int(w * kLandscapeRatio));
    }
    return QSize(w, h);
}

void MainController::updateVideoSize()
{
    // m_view is a QPointer and reads null once the view is destroyed.
    if (m_view) {
        m_view->setFixedSize(videoSizeFor(size(), m_orientation));
    }
}

void MainController::resizeEvent(QResizeEvent* event)
{
    updateVideoSize();
    QWidget::resizeEvent(event);
}

StreamController* MainController::streamController() const
{
    return m_session->streamController();
}

const StreamingData& MainController::streamingData() const
{
    return m_session->device();
}

DeviceClipboard* MainController::deviceClipboard() const
{
    return m_session->clipboard();
}

DeviceSound* MainController::sound() const
{
    return m_session->sound();
}

VideoView* MainController::videoView() const
{
    return m_view;
}
