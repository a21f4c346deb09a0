#pragma once

#include <QWidget>

class QLabel;

// A short message that fades in over a window, stays for a given time and fades out. The toast is a
// top-level tool-tip window that deletes itself after its fade-out; nobody keeps a pointer to it.
// Toasts shown over the same window stack downwards in the order they were shown instead of drawing
// over each other; when one closes, those below it move up. At most kMaxStacked are shown over a
// window: one more closes the oldest at once. GUI thread only.
class KaToast : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxStacked = 3;
    // Vertical room between two stacked toasts.
    static constexpr int kStackSpacing = 8;

    // `parent` is the window the toast is centred over; it also owns the toast until it closes.
    explicit KaToast(QWidget* parent);
    ~KaToast() override;

    // Sizes the toast to `text` (wrapped at textWidthOver(parent)), places it 50 px below the
    // parent's top edge (or below the toasts already shown over the parent), fades it in over one
    // second and shows it; after `seconds` seconds it fades out over one second and closes (which
    // deletes it).
    void showMessage(const QString& text, int seconds);
    // Where the text wraps: 450 px, or less over a window too narrow for that, so the toast keeps
    // 16 px from the window's sides (never below 100 px).
    static int textWidthOver(const QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startFadeOut();
    // Places the shown toasts over `parent` one below the other, oldest at the top.
    static void arrangeOver(const QWidget* parent);

    QLabel* m_label = nullptr;
};
