#pragma once

class QPushButton;
class QString;

// Looks shared by the group window's overlays.
namespace dialogstyle {

// A Cancel or Confirm button of the overlays' button row.
QPushButton* makeButton(const QString& text, bool confirm, int height);

} // namespace dialogstyle
