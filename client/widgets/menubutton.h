#pragma once

#include "widgets/eventapi.h"

#include <QPushButton>
#include <QString>

class KaBubble;

// A 45 x 45 icon button that never takes focus and shows its tip in a bubble to its left while
// hovered. Owns the bubble (a separate top-level window, deleted with the button). GUI thread.
class MenuButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);
    ~MenuButton() override;

    // The tip shown while hovered, and the button's accessible name and description.
    void setTipText(const QString& text);
    QString tipText() const { return m_tipText; }
    KaBubble* bubble() const { return m_bubble; }

protected:
    void enterEvent(EnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    KaBubble* m_bubble = nullptr;
    QString m_tipText;
};
