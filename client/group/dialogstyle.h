#pragma once

class QPainter;
class QPushButton;
class QRect;
class QString;

// Looks shared by the group window's overlays.
namespace dialogstyle {

// The translucent dark mask over the whole overlay.
void paintMask(QPainter& painter, const QRect& rect);
// A Cancel or Confirm button of the overlays' button row.
QPushButton* makeButton(const QString& text, bool confirm, int height);

} // namespace dialogstyle
