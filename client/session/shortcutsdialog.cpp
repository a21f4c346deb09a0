/*
 * Shows the device window's keyboard shortcuts in a two-column grid and makes two of those
 * shortcuts itself. install() wires a window and its bar, and the dialog is created on the first
 * opening, then found again among the window's children. Each opening passes through
 * retranslate(), which empties the grid and rebuilds it from entries(), so the texts are in the
 * language of that moment.
 */
#include "session/shortcutsdialog.h"

#include "session/keymapmode.h"
#include "session/menubar.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

const QKeySequence& ShortcutsDialog::helpKeys()
{
    static const QKeySequence keys(Qt::Key_F1);
    return keys;
}

const QKeySequence& ShortcutsDialog::screenshotKeys()
{
    static const QKeySequence keys(Qt::CTRL | Qt::ALT | Qt::Key_C);
    return keys;
}

// The texts are translated on each call, so the result must not be cached across a language
// change. Ctrl+V, for one, is a literal both here and in SingleController; change both together.
QVector<ShortcutsDialog::Entry> ShortcutsDialog::entries()
{
    return {
        {helpKeys(), tr("Show this list of keyboard shortcuts")},
        {QKeySequence(Qt::Key_F11), tr("Full screen on and off")},
        {screenshotKeys(), tr("Take a screenshot")},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), tr("Start and stop recording the screen")},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), tr("Show and hide the stream statistics")},
        {QKeySequence(Qt::CTRL | Qt::Key_V), tr("Paste the computer's clipboard text on the phone")},
        {KeyMapMode::toggleKeys(), tr("Switch key mapping off and on")},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), tr("Record a macro, and stop recording")},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), tr("Play a macro")},
    };
}

// Call once per window: a second pair of shortcuts with the same keys would be ambiguous to Qt,
// which then stops emitting activated().
void ShortcutsDialog::install(QWidget* window, MenuBar* bar)
{
    const auto show = [window] {
        // The empty name matches any object name, so the type alone decides; closing only hides
        // the dialog, which is why it is found here.
        auto* dialog = window->findChild<ShortcutsDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (dialog == nullptr) {
            dialog = new ShortcutsDialog(window);
        }
        dialog->retranslate();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    auto* help = new QShortcut(helpKeys(), window);
    QObject::connect(help, &QShortcut::activated, window, show);
    QObject::connect(bar, &MenuBar::helpBtnClicked, window, show);
    auto* screenshot = new QShortcut(screenshotKeys(), window);
    // Signal to signal: the keys emit the bar's own click signal and so take the same path as its
    // button.
    QObject::connect(screenshot, &QShortcut::activated, bar, &MenuBar::screenCaptureBtnClicked);
}

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(24);
    layout->addLayout(m_grid);
    auto* close = new QPushButton(this);
    // retranslate() finds the button by this name and uses the result unchecked, so the name must
    // be set before the call below.
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    retranslate();
}

void ShortcutsDialog::retranslate()
{
    setWindowTitle(tr("Keyboard shortcuts"));
    findChild<QPushButton*>(QStringLiteral("closeButton"))->setText(tr("Close"));
    // A layout item does not own its widget, so both are deleted; takeAt(0) returns null once the
    // grid is empty, which ends the loop.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const Entry& entry : entries()) {
        auto* keys = new QLabel(entry.keys.toString(QKeySequence::NativeText), this);
        keys->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto* action = new QLabel(entry.action, this);
        keys->setAccessibleName(entry.keys.toString(QKeySequence::NativeText));
        action->setAccessibleName(entry.action);
        m_grid->addWidget(keys, row, 0);
        m_grid->addWidget(action, row, 1);
        ++row;
    }
}
