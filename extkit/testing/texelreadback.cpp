// Test support: provider texel read-back.
#include "texelreadback.h"

#include "testtimeouts.h"

#include <Quick3DExtKit/providerobject.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtQuick/qquickwindow.h>
#include <memory>

namespace extkit::testing {

// Asks a provider for the texels of one layer and level and runs the event loop until they arrive
// or time runs out; a second function reports its render count. Both recognise a provider by
// casting it to ProviderObject.
TexelImage readTexels(QQuickWindow *window, QObject *provider, int layer, int level, int timeoutMs)
{
    auto *p = qobject_cast<ProviderObject *>(provider);
    if (!p || !window)
        return {};
    // Shared, so that an answer after the time-out lands in live memory.
    struct State
    {
        bool done = false;
        TexelImage image;
    };
    auto state = std::make_shared<State>();
    timeoutMs = testtimeouts::scaledMs(timeoutMs);
    p->requestTexels(
        [state](const TexelImage &image) {
            state->image = image;
            state->done = true;
        },
        layer, level);
    QElapsedTimer timer;
    timer.start();
    while (!state->done && timer.elapsed() < timeoutMs) {
        // Asked for on each turn, so that frames keep being scheduled while the answer is pending.
        window->update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!state->done)
        qWarning("extkit::testing::readTexels: no read-back within %d ms", timeoutMs);
    // After a time-out this is still the default-constructed image.
    return state->image;
}

qint64 renderCount(QObject *provider)
{
    auto *p = qobject_cast<ProviderObject *>(provider);
    return p ? qint64(p->renderCount()) : -1;
}

} // namespace extkit::testing
