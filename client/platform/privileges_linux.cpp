/*
 * Derives both answers from the effective user id, not the real one.
 */
#include "platform/privileges.h"

#include <unistd.h>

namespace Privileges {

bool isElevated()
{
    return geteuid() == 0;
}

bool webEngineNeedsSandboxOff()
{
    return isElevated();
}

} // namespace Privileges
