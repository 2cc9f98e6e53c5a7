#include "quickfixture.h"
#include "testtimeouts.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

QuickFixture::QuickFixture() : m_engine(std::make_unique<QQmlApplicationEngine>())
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

bool QuickFixture::waitFrames(int frames, int timeoutMs)
{
    QQuickWindow *w = window();
    if (!w)
        return false;
    timeoutMs = testtimeouts::scaledMs(timeoutMs);
    if (!w->isExposed() && !QTest::qWaitForWindowExposed(w, timeoutMs))
        return false;
    // The time-out runs from the last frame, not from the start: a slow machine gives many
    // slow frames, and only a renderer that stops giving frames is a failure.
    QSignalSpy swapped(w, &QQuickWindow::frameSwapped);
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    qsizetype seen = 0;
    while (swapped.count() < frames) {
        if (swapped.count() > seen) {
            seen = swapped.count();
            sinceFrame.restart();
        }
        const qint64 leftMs = timeoutMs - sinceFrame.elapsed();
        if (leftMs <= 0)
            return false;
        w->update();
        swapped.wait(int(leftMs));
    }
    return true;
}

QImage QuickFixture::grab()
{
    QQuickWindow *w = window();
    return w ? w->grabWindow() : QImage();
}
