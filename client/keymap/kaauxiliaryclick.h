#pragma once

#include "keymap/kaauxiliarykey.h"

// The plain tap key: while its PC key is held a finger is down at its place (KeyPlay). Auto-repeated
// presses send the down action again with the same points. GUI thread only.
class KaAuxiliaryClick : public KaAuxiliaryKey
{
    Q_OBJECT

public:
    KaAuxiliaryClick(QWidget* parent, KeyboardMapMgr* manager);
};
