#pragma once

#include <QWidget>

class QLabel;

// A short message that fades in over a window, stays for a given time and fades out. The toast is a
// top-level tool-tip window that deletes itself after its fade-out; nobody keeps a pointer to it.
// GUI thread only.
class KaToast : public QWidget
{
    Q_OBJECT

public:
    // `parent` is the window the toast is centred over; it also owns the toast until it closes.
    explicit KaToast(QWidget* parent);

    // Sizes the toast to `text` (wrapped at textWidthOver(parent)), places it 50 px below the
    // parent's top edge, fades it in over one second and shows it; after `seconds` seconds it fades
    // out over one second and closes (which deletes it).
    void showMessage(const QString& text, int seconds);
    // Where the text wraps: 450 px, or less over a window too narrow for that, so the toast keeps
    // 16 px from the window's sides (never below 100 px).
    static int textWidthOver(const QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startFadeOut();

    QLabel* m_label = nullptr;
};
