#pragma once

#include "keymap/kaauxiliarykey.h"

// The plain tap key: while its PC key is held a finger is down at its place. Auto-repeated presses
// send the down action again with the same points. GUI thread only.
class KaAuxiliaryClick : public KaAuxiliaryKey
{
    Q_OBJECT

public:
    KaAuxiliaryClick(QWidget* parent, KeyboardMapMgr* manager);

protected:
    // Filters the device window's key events; never consumes them.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
