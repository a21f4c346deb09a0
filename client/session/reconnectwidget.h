#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The overlay over a device's video while its stream is down: "Reconnecting…" with the time since
// the drop over the last picture, and once the drop has lasted giveUpMs(), the note that the device
// could not be reached with the buttons "Retry" and "Close". A child of the video view, hidden at
// first; the window decides what reconnecting and the buttons do. GUI thread.
class ReconnectWidget : public QWidget
{
    Q_OBJECT

public:
    enum class State
    {
        Hidden,
        Reconnecting,
        Unreachable
    };

    // How long a drop may last before the window gives up.
    static constexpr int kGiveUpMs = 60000;

    explicit ReconnectWidget(QWidget* parent = nullptr);

    // The stream went down, the last picture (or word from the device) downMs ago: shows
    // "Reconnecting…" and counts from then, unless it already counts or has given up. The count
    // starts again after hideOverlay() or restart().
    void streamDown(qint64 downMs = 0);
    // Counts a new drop from now (the user asked to retry).
    void restart();
    // The stream is back: hides the overlay.
    void hideOverlay();
    State state() const { return m_state; }
    // Milliseconds and whole seconds since the drop (0 while hidden).
    qint64 msDown() const;
    int secondsDown() const;
    void setGiveUpMs(int ms) { m_giveUpMs = ms; }
    int giveUpMs() const { return m_giveUpMs; }
    QPushButton* retryButton() const { return m_retryButton; }
    QPushButton* closeButton() const { return m_closeButton; }

signals:
    // The drop lasted giveUpMs(): the overlay now offers Retry and Close.
    void sigGaveUp();
    void sigRetryBtnClicked();
    void sigCloseBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A language change sets the texts again in the new language.
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void tick();
    void showState(State state);

    State m_state = State::Hidden;
    int m_giveUpMs = kGiveUpMs;
    QElapsedTimer m_down;
    qint64 m_downBeforeMs = 0; // how long the stream was down when m_down started
    QTimer* m_ticker = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QPushButton* m_retryButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
