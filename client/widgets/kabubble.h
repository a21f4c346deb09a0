#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

// A rounded tip body with a triangular arrow on one side. Callers fill contentWidget() with their
// own layout and labels. A bubble is a top-level tool-tip window without a parent: its owner keeps,
// shows, moves, hides and deletes it. GUI thread only.
class KaBubble : public QWidget
{
    Q_OBJECT

public:
    // Sides that can carry the arrow.
    enum Direction
    {
        Left = 0,
        Top = 1,
        Right = 2,
        Bottom = 3
    };

    explicit KaBubble(QWidget* parent = nullptr);

    // The only item of the bubble's layout; owned by the bubble.
    QWidget* contentWidget() const { return m_contentWidget; }

    // Fill and outline colour of body and arrow; an invalid colour paints as black.
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // Sets the arrow side (0 left, 1 top, 2 right, 3 bottom) and the layout margins that leave room
    // for the arrow. Other values are stored, leave the margins alone and paint nothing.
    void setDirection(int direction);
    int direction() const { return m_direction; }

    int arrowWidth() const { return m_arrowWidth; }
    int arrowHeight() const { return m_arrowHeight; }
    // Offset of the arrow's tip along its side; -1 until the first paint fixes it at the centre of
    // the side, where it then stays even when the bubble is resized.
    int arrowPosition() const { return m_arrowPosition; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout = nullptr;
    QWidget* m_contentWidget = nullptr;
    QColor m_color;
    int m_direction = Left;
    int m_arrowWidth = 10;
    int m_arrowHeight = 5;
    int m_arrowPosition = -1;
};
