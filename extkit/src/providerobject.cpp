// QML-side base of shader-driven texture providers.
#include <Quick3DExtKit/providerobject.h>
#include <Quick3DExtKit/rhiutil.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qpointer.h>
#include <QtCore/qthread.h>
#include <QtQml/qqmlcontext.h>
#include <QtQuick3D/private/qquick3dobject_p.h>

namespace extkit {

ProviderObject::ProviderObject(const QMetaObject *ownType, QQuick3DObject *parent)
    : QQuick3DTextureProviderExtension(parent), m_declared(new DeclaredProperties(this, ownType->propertyCount())),
      m_renderCount(std::make_shared<std::atomic<quint64>>(0))
{
    connect(m_declared, &DeclaredProperties::changed, this, &ProviderObject::markChanged);
    // Warnings name the object by its QML type (the C++ class name without its namespace).
    m_typeName = QByteArray(ownType->className());
    m_typeName = m_typeName.mid(m_typeName.lastIndexOf("::") + 1);
    if (m_typeName.startsWith(':'))
        m_typeName.remove(0, 1);
    connect(this, &QObject::objectNameChanged, this, &ProviderObject::describeForWarnings);
}

ProviderObject::~ProviderObject() = default;

void ProviderObject::componentComplete()
{
    QQuick3DTextureProviderExtension::componentComplete();
    m_declared->scan();
    m_declared->setSceneManager(QQuick3DObjectPrivate::get(this)->sceneManager);
    describeForWarnings();
    markChanged();
}

void ProviderObject::describeForWarnings()
{
    // On the GUI thread only: finding the object's id reads properties of the other objects
    // of its context, and some create objects when read (a Window's screen, say).
    m_diagnostics.setObjectName(Diagnostics::describeObject(this, m_typeName.constData()));
}

void ProviderObject::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuick3DTextureProviderExtension::itemChange(change, value);
    if (change == ItemSceneChange)
        m_declared->setSceneManager(value.sceneManager);
}

void ProviderObject::markChanged()
{
    m_changed = true;
    // Ask now as well: an input that goes away must be dropped in the very sync that
    // deletes its render node. (Inside updateSpatialNode this update() is lost; the queued
    // one covers that case.)
    if (QThread::currentThread() == thread())
        update();
    queueSync();
}

ShaderSource ProviderObject::loadFragmentShader(const QUrl &shader)
{
    if (shader.isEmpty()) {
        m_diagnostics.report(Diagnostics::Cause::ShaderFile,
                             QStringLiteral("no fragmentShader set; its output stays black"));
        return {};
    }
    const QQmlContext *ctx = qmlContext(this);
    return loadUserShader(ctx ? ctx->resolvedUrl(shader) : shader, m_diagnostics);
}

void ProviderObject::queueSync()
{
    m_queuedUpdate.request(this);
}

bool ProviderObject::takeChanged()
{
    const bool c = m_changed;
    m_changed = false;
    return c;
}

void ProviderObject::requestTexels(std::function<void(const TexelImage &)> done, int layer, int level)
{
    QPointer<ProviderObject> self(this);
    ReadBackRequest r;
    r.layer = layer;
    r.level = level;
    r.done = [self, done](const TexelImage &image) {
        // Back to the GUI thread; dropped if the provider is gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, image] {
                if (self)
                    done(image);
            },
            Qt::QueuedConnection);
    };
    m_pendingReadBacks.append(std::move(r));
    queueSync();
}

void ProviderObject::syncNode(ProviderNode *node, const PropertySnapshot &snapshot)
{
    // Work spread over the coming frames: keep frames coming, one sync at a time. If the
    // node was not run since the last sync (nothing in the scene shows it), ask once more
    // and then stop, rather than render frames for nothing.
    const quint64 framesRun = node->framesRun();
    const bool running = framesRun != m_framesRunAtSync;
    m_framesRunAtSync = framesRun;
    if (node->hasPendingWork() && (running || !m_askedWithoutRun)) {
        m_askedWithoutRun = !running;
        queueSync();
    } else if (!node->hasPendingWork()) {
        m_askedWithoutRun = false;
    }
    node->setRenderCounter(m_renderCount);
    node->diagnostics().setObjectName(m_diagnostics.objectName());
    for (ReadBackRequest &r : m_pendingReadBacks)
        node->requestReadBack(std::move(r));
    m_pendingReadBacks.clear();
    for (const TextureInput &t : snapshot.textures) {
        // Set in QML but not yet built by the engine: look again next frame.
        if (!t.image && m_declared) {
            const QVariant v = property(t.name.constData());
            if (v.value<QObject *>()) {
                markChanged();
                break;
            }
        }
    }
}

} // namespace extkit
