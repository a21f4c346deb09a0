#pragma once

// Kind of a mapped key, as an int on the wire, in schemes and in KaAuxiliaryKey::keyType().
enum AuxiliaryKeyType
{
    Click = 0,
    Walking = 1,
    Crosshair = 2
};
