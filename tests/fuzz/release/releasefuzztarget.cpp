// Fuzz entry point for the reader of the release description latest.yml: any text is either read
// or refused with a reason, and never throws.

#include "update/releasedescription.h"

#include "../fuzzcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReleaseDescription description;
    QString error;
    const bool ok = ReleaseDescription::parse(QByteArray(reinterpret_cast<const char*>(data), int(size)),
                                              QStringLiteral("kavio-setup.exe"), &description, &error);
    fuzzCheck(ok == error.isEmpty(), "a refusal says why, a success says nothing");
    fuzzCheck(description.installerSize >= -1, "a size or none");
    return 0;
}
