/*
 * Reads the elevation flag from the process's own access token; the sandbox answer is constant.
 */
#include "platform/privileges.h"

#include <windows.h>

namespace Privileges {

bool isElevated()
{
    HANDLE token = nullptr;
    // A failed query counts as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // Kept in a variable so that the token is closed on failure too.
    const bool ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) != 0;
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

bool webEngineNeedsSandboxOff()
{
    return false;
}

} // namespace Privileges
