#pragma once

#include "widgets/screenorientation.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSpacerItem;

// The overlay over a device's video after a period without operation: a note and the buttons
// "Resume use" and "Exit device". A child of the video view, hidden at first; the window decides
// when it shows and what the buttons do. It takes keyboard focus and keeps every key, click and
// wheel turn that reaches it (its buttons still answer Space and Tab moves between them), so
// nothing given over it goes further up to the view or the window. GUI thread.
class StandbyWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StandbyWidget(QWidget* parent = nullptr);

    // Stores the orientation and lays the contents out for it.
    void setOrientation(ScreenOrientation orientation);
    ScreenOrientation orientation() const { return m_orientation; }
    // Lays the contents out again for the current size (after the window resized the overlay).
    void updateLayout();

signals:
    void sigResumeBtnClicked();
    void sigExitBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A language change sets the texts again in the new language.
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Presses, moves and the wheel over the overlay stay here too: none becomes a touch on the video.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void retranslate();

    ScreenOrientation m_orientation = Portrait;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_resumeButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QLabel* m_noteLabel = nullptr;
    QSpacerItem* m_topSpacer = nullptr;
    QSpacerItem* m_middleSpacer = nullptr;
};
