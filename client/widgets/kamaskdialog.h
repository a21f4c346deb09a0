#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>

// The base of the overlays drawn inside a window: a frameless child QDialog (never a window of its
// own) that paints a translucent dark mask over the area it covers and holds one panel on it.
//
// It starts over the whole parent: at (0, 0) with the parent's size. An owner that covers only part
// of it (a framed window's content, inside the shadow margin) resizes and moves it before showing
// it. It then follows the parent's resizes: its size changes by as much as the parent's while its
// place stays, and the panel is placed again. The panel (setPanel) keeps its size and sits `top`
// pixels below the overlay's top, at x = (parent width - panel width) / 2 of the overlay. Without a
// parent the overlay is just large enough for its panel.
//
// Keyboard: Escape rejects, which hides the overlay (QDialog's own); Return and Enter press the
// focused button, as in any dialog that is not a window (there is no default button). The widget
// that had the keyboard focus when the overlay was shown gets it back when the overlay hides (the
// parent when that widget went or is hidden meanwhile), unless the focus has moved outside the
// overlay by then.
//
// Modality, deletion on close and the answer are the derived overlay's. GUI thread only.
class KaMaskDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KaMaskDialog(QWidget* parent);

protected:
    // Puts `panel`, a child of this overlay already sized, on the overlay as described above and
    // keeps it placed. Call once, from the derived constructor.
    void setPanel(QWidget* panel, int top);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();
    void followParent();

    QWidget* m_panel = nullptr;
    int m_panelTop = 0;
    QSize m_parentSize; // the parent's size the overlay was last fitted to
    QPointer<QWidget> m_returnFocus;
};
