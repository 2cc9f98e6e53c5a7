#include "quickfixture.h"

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
    if (!w->isExposed() && !QTest::qWaitForWindowExposed(w, timeoutMs))
        return false;
    QSignalSpy swapped(w, &QQuickWindow::frameSwapped);
    QElapsedTimer timer;
    timer.start();
    while (swapped.count() < frames) {
        w->update();
        if (timer.elapsed() > timeoutMs)
            return false;
        swapped.wait(qMax<int>(1, timeoutMs - int(timer.elapsed())));
    }
    return true;
}

QImage QuickFixture::grab()
{
    QQuickWindow *w = window();
    return w ? w->grabWindow() : QImage();
}
