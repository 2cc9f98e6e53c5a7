// The time-outs of the tests' waits: generous by default, scaled for slower machines.
//
// A wait's time-out only matters when what it waits for never comes; a test that passes
// goes on as soon as it does. So every default is generous (a software renderer on a
// machine saturated by other work takes seconds per frame), and the environment variable
// DEV_TEST_TIMEOUT_SCALE, a positive number (default 1), multiplies all of them for
// machines slower still. ctest's own per-test time-outs follow the same variable
// (cmake/ProjectTests.cmake), and so do the waits of tests/harness/run_program.sh.
#pragma once

#include <QtCore/qbytearray.h>
#include <QtCore/qglobal.h>
#include <QtCore/qlogging.h>
#include <chrono>
#include <climits>
#include <cmath>

namespace testtimeouts {

// DEV_TEST_TIMEOUT_SCALE, or 1 when it is unset; a value that is not a positive number
// is reported once and counts as 1.
inline double scale()
{
    static const double value = [] {
        const QByteArray text = qgetenv("DEV_TEST_TIMEOUT_SCALE").trimmed();
        if (text.isEmpty())
            return 1.0;
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok && std::isfinite(v) && v > 0.0)
            return v;
        qWarning("DEV_TEST_TIMEOUT_SCALE=%s is not a positive number; the time-outs are not scaled", text.constData());
        return 1.0;
    }();
    return value;
}

// `ms` times the scale, at least 1 ms and at most INT_MAX.
inline int scaledMs(int ms)
{
    const double v = std::ceil(double(ms) * scale());
    return v >= double(INT_MAX) ? INT_MAX : qMax(1, int(v));
}

inline std::chrono::milliseconds scaled(std::chrono::milliseconds ms)
{
    return std::chrono::milliseconds(scaledMs(int(qMin<qint64>(ms.count(), INT_MAX))));
}

// The default wait of QTRY_VERIFY, QTRY_COMPARE and their kin in every test executable
// (unscaled; see testtimeouts.cpp).
constexpr std::chrono::milliseconds tryTimeout { 30000 };
// Qt Test's watchdog per test function, unscaled: Qt's own default of five minutes.
constexpr std::chrono::milliseconds functionTimeout { 300000 };

} // namespace testtimeouts
