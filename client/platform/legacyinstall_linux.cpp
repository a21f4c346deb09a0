#include "platform/legacyinstall.h"

void LegacyInstall::removeLeftover(QObject*)
{
    // Per-user installations exist only on Windows.
}
