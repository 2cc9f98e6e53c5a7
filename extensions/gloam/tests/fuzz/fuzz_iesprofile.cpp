// libFuzzer entry for the IES LM-63 reader: any byte string must give a profile or an error,
// never a crash, a hang or a read outside the input (the sanitizers watch the last).
#include "iesprofile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace gloam;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IesParseResult result = parseIesProfile(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                                                  QStringLiteral("fuzz"));
    if (!result.profile) {
        if (!result.error.startsWith(QStringLiteral("fuzz:")))
            std::abort(); // a failure must say why, and where
        return 0;
    }
    // A profile that was accepted must be consistent, hold finite numbers only and sample to
    // values between 0 and its peak anywhere, also for angles that name no direction.
    for (const QString &warning : result.warnings)
        if (!warning.startsWith(QStringLiteral("fuzz:")))
            std::abort(); // a warning names the file and its line
    const IesProfile &p = *result.profile;
    if (p.candelaTable.size() != p.verticalAnglesDeg.size() * p.horizontalAnglesDeg.size())
        std::abort();
    const double peak = p.peakCandela();
    if (!std::isfinite(peak))
        std::abort();
    for (const QList<double> *numbers : { &p.candelaTable, &p.verticalAnglesDeg, &p.horizontalAnglesDeg })
        for (double x : *numbers)
            if (!std::isfinite(x))
                std::abort();
    auto check = [&](double v, double h) {
        const double c = p.sample(v, h);
        if (!std::isfinite(c) || c < 0.0 || c > peak)
            std::abort();
    };
    for (double v = -10.0; v <= 190.0; v += 7.3)
        for (double h = -400.0; h <= 400.0; h += 37.1)
            check(v, h);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double odd : { nan, inf, -inf, 1e300, -1e300 }) {
        check(odd, 10.0);
        check(10.0, odd);
    }
    return 0;
}
