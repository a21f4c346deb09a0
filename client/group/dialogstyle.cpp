/*
 * Builds fixed-size white buttons for the overlays, where the text colour and its hover colour are
 * what tell Confirm from Cancel.
 */
#include "group/dialogstyle.h"

#include <QPushButton>

namespace dialogstyle {

QPushButton* makeButton(const QString& text, bool confirm, int height)
{
    // Created without a parent, so it belongs to the caller until a layout or parent widget takes
    // it.
    auto* button = new QPushButton(text);
    button->setFixedSize(234, height);
    button->setCursor(Qt::PointingHandCursor);
    const QString colour =
        confirm ? QStringLiteral("rgba(255, 155, 122, 1)") : QStringLiteral("rgba(96, 98, 102, 1)");
    const QString hover =
        confirm ? QStringLiteral("rgba(144, 147, 153, 1)") : QStringLiteral("rgba(255, 208, 193, 1)");
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid rgba(220, 223, 230, 1);"
                       " font-weight: bold; color: %1; }"
                       "QPushButton:hover { color: %2; }")
            .arg(colour, hover));
    return button;
}

} // namespace dialogstyle
