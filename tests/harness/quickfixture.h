// Loads a program's root document in-process, the way the program's start-up does, and
// gives a test the window, the objects by their QML ids, frame waits and grabbed frames.
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

class QEventLoop;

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
    // machine. A swapped frame says that the render thread drew, not that anything the GUI
    // thread drives moved: an animation's tick or an update of a provider may come a frame
    // later or in none of them. A test that needs such an update waits for it (a property's
    // change, a render count), not for a number of frames.
    bool waitFrames(int frames = 3, int timeoutMs = 60000);
    // Renders a fresh frame and returns the window's contents, in device pixels.
    QImage grab();

    QList<QQmlError> warnings() const { return m_warnings; }

private:
    // Counts the window's frameSwapped, which the threaded render loop emits on the render
    // thread (see quickfixture.cpp).
    struct FrameCounter;
    void countFrames(QQuickWindow *w);

    // Everything the engine's objects reach (the warnings that bindings report while the
    // engine deletes the window; the frame count, which the render thread updates until the
    // window stops it) is declared before the engine, so that it outlives the engine.
    QList<QQmlError> m_warnings;
    std::shared_ptr<FrameCounter> m_frames;
    std::unique_ptr<QObject> m_frameWaker;
    QPointer<QQuickWindow> m_countedWindow;
    QMetaObject::Connection m_frameConnection;
    QEventLoop *m_waiting = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
