#include "session/macrocontrol.h"

#include "session/devicesession.h"
#include "session/keyforwarder.h"
#include "session/macrolibrary.h"
#include "session/macroplaydialog.h"
#include "session/macroplayer.h"
#include "session/macrorecorder.h"
#include "session/sessionlogging.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/katoast.h"
#include "widgets/languagefollower.h"
#include "widgets/menubutton.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>

namespace {

constexpr int kToastSeconds = 3;

} // namespace

MacroControl::MacroControl(QWidget* window, DeviceSession* session, VideoView* view, MenuButton* recordButton,
                           MenuButton* playButton, MacroLibrary* library)
    : QObject(window), m_window(window), m_session(session), m_recordButton(recordButton),
      m_playButton(playButton), m_library(library ? library : new MacroLibrary(QString(), this)),
      m_recorder(new MacroRecorder(this)), m_player(new MacroPlayer(this)), m_banner(new QLabel(view))
{
    m_banner->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 170); color: white; padding: 4px 8px;"
                                           " border-bottom-right-radius: 6px; font-size: 12px;"));
    m_banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_banner->hide();

    connect(m_recordButton, &QPushButton::clicked, this, &MacroControl::toggleRecording);
    connect(m_playButton, &QPushButton::clicked, this, &MacroControl::openPlayDialog);
    auto* record = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), window);
    connect(record, &QShortcut::activated, this, &MacroControl::toggleRecording);
    auto* play = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), window);
    connect(play, &QShortcut::activated, this, &MacroControl::openPlayDialog);

    connect(view, &VideoView::touchEvent, this, [this](int action, QVector<int>& xs, QVector<int>& ys) {
        if (m_recorder->isRecording()) {
            m_recorder->addTouch(action, xs, ys, m_session->streamController()->touchSize());
        }
    });
    connect(view, &VideoView::inputEvent, this, &MacroControl::recordText);
    if (KeyForwarder* keys = session->keyForwarder()) {
        connect(keys, &KeyForwarder::keySent, this, [this](int code, bool down) {
            recordKey(down ? MacroStep::kKeyPress : MacroStep::kKeyRelease, code);
        });
        connect(keys, &KeyForwarder::textSent, this, &MacroControl::recordText);
    }

    connect(m_player, &MacroPlayer::touch, session, &DeviceSession::replayTouch);
    connect(m_player, &MacroPlayer::text, session, &DeviceSession::sendText);
    connect(m_player, &MacroPlayer::keyPressed, session, &DeviceSession::pressKey);
    connect(m_player, &MacroPlayer::keyReleased, session, &DeviceSession::releaseKey);
    connect(m_player, &MacroPlayer::keyClicked, session, &DeviceSession::clickFunctionKey);
    connect(m_player, &MacroPlayer::playingChanged, this, &MacroControl::onPlayingChanged);
    // A lost stream ends a replay (a recording goes on: it holds only what the user gave).
    connect(session, &DeviceSession::connectionStateChanged, this, [this](int state, int) {
        const bool lost =
            state == SWDataSourceListener::StateReconnecting || state == SWDataSourceListener::StateStopped;
        if (lost && m_player->isPlaying()) {
            stopPlaying();
        }
    });
    updateButtons();
}

MacroControl::~MacroControl()
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
    }
}

bool MacroControl::isRecording() const
{
    return m_recorder->isRecording();
}

bool MacroControl::isPlaying() const
{
    return m_player->isPlaying();
}

bool MacroControl::startRecording()
{
    if (isRecording() || isPlaying() || !m_session->streamController()->touchSize().isValid()) {
        return false;
    }
    m_recorder->start();
    showBanner(tr("Recording a macro (Ctrl+Alt+M stops)"));
    updateButtons();
    return true;
}

Macro MacroControl::stopRecording(const QString& name)
{
    Macro macro = m_recorder->stop(name.isEmpty() ? proposedName() : name);
    m_banner->hide();
    updateButtons();
    if (macro.steps.isEmpty()) {
        (new KaToast(m_window))->showMessage(tr("Nothing was recorded"), kToastSeconds);
        return Macro();
    }
    if (!m_library->save(macro)) {
        (new KaToast(m_window))->showMessage(tr("The macro could not be saved"), kToastSeconds);
        return Macro();
    }
    (new KaToast(m_window))->showMessage(tr("Macro \"%1\" saved").arg(macro.name), kToastSeconds);
    return macro;
}

void MacroControl::toggleRecording()
{
    if (isPlaying()) {
        stopPlaying();
        return;
    }
    if (!isRecording()) {
        if (!startRecording()) {
            (new KaToast(m_window))->showMessage(tr("Macros need a running stream"), kToastSeconds);
        }
        return;
    }
    // The input stops now; the name is asked for without holding the event loop.
    Macro macro = m_recorder->stop(proposedName());
    m_banner->hide();
    updateButtons();
    if (macro.steps.isEmpty()) {
        (new KaToast(m_window))->showMessage(tr("Nothing was recorded"), kToastSeconds);
        return;
    }
    auto* dialog = new QInputDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    LanguageFollower::follow(dialog, [dialog] {
        dialog->setWindowTitle(tr("Save the macro"));
        dialog->setLabelText(tr("Name"));
    });
    dialog->setTextValue(macro.name);
    connect(dialog, &QInputDialog::textValueSelected, this, [this, macro](const QString& text) mutable {
        macro.name = MacroFormat::cleanName(text);
        if (macro.name.isEmpty() || !m_library->save(macro)) {
            (new KaToast(m_window))->showMessage(tr("The macro could not be saved"), kToastSeconds);
        }
    });
    dialog->open();
}

bool MacroControl::play(const Macro& macro, int times, double speed)
{
    if (isRecording()) {
        stopRecording(QString());
    }
    if (!m_player->play(macro, times, speed)) {
        return false;
    }
    qCInfo(lcSession).noquote() << "macro replay started:" << macro.steps.size() << "steps," << times
                                << "times at" << speed;
    return true;
}

void MacroControl::stopPlaying()
{
    m_player->stop();
}

void MacroControl::openPlayDialog()
{
    if (isPlaying()) {
        stopPlaying();
        return;
    }
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    m_library->refresh();
    m_dialog = new MacroPlayDialog(m_library, m_window);
    connect(m_dialog, &MacroPlayDialog::playRequested, this,
            [this](const QString& name, int times, double speed) {
                if (!play(m_library->find(name), times, speed)) {
                    (new KaToast(m_window))->showMessage(tr("The macro could not be played"), kToastSeconds);
                }
            });
    m_dialog->show();
}

void MacroControl::recordKey(int action, int code)
{
    if (m_recorder->isRecording()) {
        m_recorder->addKey(action, code);
    }
}

void MacroControl::recordText(const QString& text)
{
    if (m_recorder->isRecording()) {
        m_recorder->addText(text);
    }
}

QString MacroControl::proposedName()
{
    return tr("Macro %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
}

void MacroControl::onPlayingChanged(bool playing)
{
    if (playing) {
        showBanner(tr("Playing \"%1\" (Esc or any input stops)").arg(m_player->macro().name));
        qApp->installEventFilter(this);
        m_filtering = true;
    } else {
        m_banner->hide();
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    updateButtons();
}

bool MacroControl::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::Wheel &&
        type != QEvent::TouchBegin) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window->window() || !m_player->isPlaying()) {
        return false;
    }
    stopPlaying();
    // Escape only stops; so does a press on a macro button, which would otherwise start again.
    if (type == QEvent::MouseButtonPress) {
        return watched == m_playButton || watched == m_recordButton;
    }
    return type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

void MacroControl::showBanner(const QString& text)
{
    m_banner->setText(text);
    m_banner->adjustSize();
    m_banner->move(0, 0);
    m_banner->show();
    m_banner->raise();
}

void MacroControl::updateButtons()
{
    m_recordButton->setIcon(QIcon(isRecording() ? QStringLiteral(":/icon/svg/macroStop.svg")
                                                : QStringLiteral(":/icon/svg/macroRecord.svg")));
    m_recordButton->setTipText(isRecording() ? tr("Stop the macro (Ctrl+Alt+M)")
                                             : tr("Record a macro (Ctrl+Alt+M)"));
    m_playButton->setIcon(QIcon(isPlaying() ? QStringLiteral(":/icon/svg/macroStop.svg")
                                            : QStringLiteral(":/icon/svg/macroPlay.svg")));
    m_playButton->setTipText(isPlaying() ? tr("Stop the replay (Esc)") : tr("Play a macro (Ctrl+Alt+P)"));
}
