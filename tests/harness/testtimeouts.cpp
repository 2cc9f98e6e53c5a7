// Compiled into every test executable (an interface source of the harness): before main,
// scales the defaults that Qt Test keeps for all tests, so that no test needs to name a
// time-out for its waits to hold on a slow machine.
#include "testtimeouts.h"

#include <QtCore/qtestsupport_core.h>

namespace {

void scaleQtTestDefaults()
{
    using namespace testtimeouts;
    QTest::defaultTryTimeout.store(scaled(tryTimeout), std::memory_order_relaxed);
    // Qt Test reads its watchdog's time-out from the environment when the tests start; one
    // given explicitly is kept.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(scaled(functionTimeout).count())));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(scaleQtTestDefaults)
