#pragma once

#include "widgets/eventapi.h"

#include <QSlider>

class KaBubble;
class QLabel;

// A styled slider that shows its value in a dark bubble above the handle while the mouse is over
// it. The slider owns the parentless bubble and deletes it with itself. GUI thread only.
class KaSlider : public QSlider
{
    Q_OBJECT

public:
    explicit KaSlider(QWidget* parent = nullptr);
    KaSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~KaSlider() override;

    // The value tip; exposed for owners that style or inspect it.
    KaBubble* valueBubble() const { return m_bubble; }

public slots:
    // Updates the bubble's text and moves it for `value`; never shows or hides it.
    void onValueChanged(int value);

protected:
    void enterEvent(EnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setUp();
    // Text and geometry of the bubble for `value`: its right edge at the handle offset but its left
    // edge never left of the slider's, its bottom edge at the slider's top.
    void placeBubble(int value);

    KaBubble* m_bubble = nullptr;
    QLabel* m_valueLabel = nullptr;
};
