#include "quickfixture.h"
#include "testtimeouts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlContext>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <utility>

// The threaded render loop emits frameSwapped on the render thread, which may still be
// delivering one while a wait ends. So nothing a frame reaches lives on a wait's stack (a
// QSignalSpy there was deleted under a delivery now and then): the count is atomic, held by
// the connection's functor (which Qt keeps alive while it runs) and by the fixture, the
// connection lasts as long as the window, and the waiting GUI thread is woken by a queued
// call to an object of the fixture, which outlives the window and its render thread.
struct QuickFixture::FrameCounter
{
    std::atomic<quint64> swapped { 0 };
};

QuickFixture::QuickFixture()
    : m_frames(std::make_shared<FrameCounter>()), m_frameWaker(std::make_unique<QObject>()),
      m_engine(std::make_unique<QQmlApplicationEngine>())
{
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(),
                     [this](const QList<QQmlError> &w) { m_warnings += w; });
}

QuickFixture::~QuickFixture() = default;

bool QuickFixture::load(const QUrl &url)
{
    m_engine->load(url);
    return root() != nullptr;
}

bool QuickFixture::loadFromModule(const char *uri, const char *typeName)
{
    m_engine->loadFromModule(uri, typeName);
    return root() != nullptr;
}

QObject *QuickFixture::root() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

QQuickWindow *QuickFixture::window() const
{
    return qobject_cast<QQuickWindow *>(root());
}

QObject *QuickFixture::byId(const QString &id) const
{
    QObject *r = root();
    if (!r)
        return nullptr;
    QQmlContext *context = qmlContext(r);
    return context ? context->objectForName(id) : nullptr;
}

void QuickFixture::countFrames(QQuickWindow *w)
{
    if (m_countedWindow == w)
        return;
    QObject::disconnect(m_frameConnection);
    m_countedWindow = w;
    QObject *waker = m_frameWaker.get();
    m_frameConnection = QObject::connect(
        w, &QQuickWindow::frameSwapped, waker,
        [frames = m_frames, waker, this] {
            frames->swapped.fetch_add(1);
            QMetaObject::invokeMethod(
                waker,
                [this] {
                    if (m_waiting)
                        m_waiting->quit();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

bool QuickFixture::waitFrames(int frames, int timeoutMs)
{
    QQuickWindow *w = window();
    if (!w)
        return false;
    timeoutMs = testtimeouts::scaledMs(timeoutMs);
    countFrames(w);
    if (!w->isExposed() && !QTest::qWaitForWindowExposed(w, timeoutMs))
        return false;
    // The time-out runs from the last frame, not from the start: a slow machine gives many
    // slow frames, and only a renderer that stops giving frames is a failure.
    const quint64 start = m_frames->swapped.load();
    quint64 seen = start;
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    for (;;) {
        const quint64 now = m_frames->swapped.load();
        if (now - start >= quint64(qMax(frames, 0)))
            return true;
        if (now > seen) {
            seen = now;
            sinceFrame.restart();
        }
        const qint64 leftMs = timeoutMs - sinceFrame.elapsed();
        if (leftMs <= 0)
            return false;
        w->update();
        // Ends at the next frame's wake-up (one posted before the loop starts waits in the
        // queue for it) or at the limit; stale wake-ups only make the loop look again.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(leftMs), &loop, &QEventLoop::quit);
        QEventLoop *outer = std::exchange(m_waiting, &loop);
        loop.exec();
        m_waiting = outer;
    }
}

QImage QuickFixture::grab()
{
    QQuickWindow *w = window();
    return w ? w->grabWindow() : QImage();
}
