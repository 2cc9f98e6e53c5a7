// libFuzzer entry for the IES LM-63 reader: any byte string must give a profile or an error,
// never a crash, a hang or a read outside the input (the sanitizers watch the last).
#include "iesprofile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IesParseResult result = parseIesProfile(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), QStringLiteral("fuzz"));
    if (!result.profile) {
        if (result.error.isEmpty())
            std::abort(); // a failure must say why
        return 0;
    }
    // A profile that was accepted must be consistent and sample to finite values anywhere.
    const IesProfile &p = *result.profile;
    if (p.candelaTable.size() != p.verticalAnglesDeg.size() * p.horizontalAnglesDeg.size())
        std::abort();
    for (double v = -10.0; v <= 190.0; v += 7.3)
        for (double h = -400.0; h <= 400.0; h += 37.1)
            if (!std::isfinite(p.sample(v, h)) || p.sample(v, h) < 0.0)
                std::abort();
    return 0;
}
