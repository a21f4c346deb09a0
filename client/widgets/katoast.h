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

    // Sizes the toast to `text` (wrapped at 450 px), places it 50 px below the parent's top edge,
    // fades it in over one second and shows it; after `seconds` seconds it fades out over one second
    // and closes (which deletes it).
    void showMessage(const QString& text, int seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startFadeOut();

    QLabel* m_label = nullptr;
};
