// Loads a program's root document in-process, the way the program's start-up does, and
// gives a test the window, the objects by their QML ids, frame waits and grabbed frames.
#pragma once

#include <QImage>
#include <QList>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

class QuickFixture
{
public:
    QuickFixture();
    ~QuickFixture();

    // Both return false (and log the engine's errors) when no root object was created.
    bool load(const QUrl &url);
    bool loadFromModule(const char *uri, const char *typeName);

    QQmlApplicationEngine &engine() { return *m_engine; }
    QObject *root() const;
    QQuickWindow *window() const;

    // The object with QML id `id` in the root document's context, or null.
    QObject *byId(const QString &id) const;
    template<typename T> T *byId(const QString &id) const { return qobject_cast<T *>(byId(id)); }

    // Waits until `frames` more frames were swapped (default 3); false when no frame came
    // for `timeoutMs` (scaled by DEV_TEST_TIMEOUT_SCALE, see testtimeouts.h). The default
    // allows for first frames that compile shaders on a software renderer of a saturated
    // machine.
    bool waitFrames(int frames = 3, int timeoutMs = 60000);
    // Renders a fresh frame and returns the window's contents, in device pixels.
    QImage grab();

    QList<QQmlError> warnings() const { return m_warnings; }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QList<QQmlError> m_warnings;
};
