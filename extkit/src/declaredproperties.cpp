// Declared QML properties of an instance as shader uniforms and samplers.
#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/colorspace.h>

#include <QtCore/qmetaobject.h>
#include <QtGui/qcolor.h>
#include <QtGui/qmatrix4x4.h>
#include <QtGui/qvector2d.h>
#include <QtGui/qvector3d.h>
#include <QtGui/qvector4d.h>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/QQuick3DTextureProviderExtension>
#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtQuick3DRuntimeRender/private/qssgrenderimage_p.h>
#include <algorithm>

namespace extkit {

namespace {

QByteArray glslTypeOf(int typeId)
{
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float: return "float";
    case QMetaType::Int: return "int";
    case QMetaType::Bool: return "bool";
    case QMetaType::QVector2D: return "vec2";
    case QMetaType::QVector3D: return "vec3";
    case QMetaType::QVector4D:
    case QMetaType::QColor: return "vec4";
    case QMetaType::QMatrix4x4: return "mat4";
    default: return {};
    }
}

bool isTextureProperty(const QMetaProperty &p)
{
    const QMetaObject *mo = p.metaType().metaObject();
    return mo && mo->inherits(&QQuick3DTexture::staticMetaObject);
}

SamplerKind kindOf(QQuick3DTexture *texture)
{
    if (!texture)
        return SamplerKind::Sampler2D;
    if (QQuick3DTextureData *data = texture->textureData(); data && data->depth() > 0)
        return SamplerKind::Sampler3D;
    if (auto *provider = qobject_cast<QQuick3DTextureProviderExtension *>(texture->textureProvider())) {
        switch (provider->samplerHint()) {
        case QQuick3DTextureProviderExtension::SamplerHint::Sampler3D: return SamplerKind::Sampler3D;
        case QQuick3DTextureProviderExtension::SamplerHint::SamplerCube: return SamplerKind::SamplerCube;
        default: break;
        }
    }
    return SamplerKind::Sampler2D;
}

const char *samplerType(SamplerKind kind)
{
    switch (kind) {
    case SamplerKind::Sampler3D: return "sampler3D";
    case SamplerKind::SamplerCube: return "samplerCube";
    default: return "sampler2D";
    }
}

} // namespace

QByteArray PropertySnapshot::uniformDeclarations() const
{
    QByteArray out;
    for (const UniformValue &u : uniforms)
        out += "    " + u.glslType + ' ' + u.name + ";\n";
    return out;
}

QByteArray PropertySnapshot::samplerDeclarations(int firstBinding) const
{
    QByteArray out;
    int binding = firstBinding;
    for (const TextureInput &t : textures) {
        out += "layout(binding = " + QByteArray::number(binding++) + ") uniform " + samplerType(t.kind) + ' ' + t.name
               + ";\n";
    }
    return out;
}

QByteArray PropertySnapshot::layoutSignature() const
{
    QByteArray sig;
    for (const UniformValue &u : uniforms)
        sig += u.glslType + ' ' + u.name + ';';
    for (const TextureInput &t : textures)
        sig += QByteArray(samplerType(t.kind)) + ' ' + t.name + ';';
    return sig;
}

DeclaredProperties::DeclaredProperties(QQuick3DObject *owner, int firstIndex)
    : QObject(owner), m_owner(owner), m_firstIndex(firstIndex)
{
}

DeclaredProperties::~DeclaredProperties()
{
    // Created first among the owner's children, this dies before the Textures declared
    // inline on the owner: every reference still taken is given back to a live object.
    for (WatchedTexture &w : m_watched)
        release(w);
}

void DeclaredProperties::scan()
{
    const QMetaObject *mo = m_owner->metaObject();
    const int uniformSlot = staticMetaObject.indexOfSlot("onPropertyChanged()");
    const int textureSlot = staticMetaObject.indexOfSlot("onTextureChanged()");
    m_indices.clear();
    for (int i = m_firstIndex; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QByteArray(p.name()).startsWith("qt_"))
            continue;
        const bool texture = isTextureProperty(p);
        if (glslTypeOf(p.metaType().id()).isEmpty() && !texture)
            continue;
        m_indices.append(i);
        if (p.hasNotifySignal())
            QMetaObject::connect(m_owner, p.notifySignalIndex(), this, texture ? textureSlot : uniformSlot);
    }
    watchTextures();
}

void DeclaredProperties::onPropertyChanged()
{
    emit changed();
}

void DeclaredProperties::onTextureChanged()
{
    watchTextures();
    emit changed();
}

void DeclaredProperties::watchTextures()
{
    // The distinct textures the properties hold now, in declaration order.
    QList<QQuick3DTexture *> current;
    const QMetaObject *mo = m_owner->metaObject();
    for (int i : std::as_const(m_indices)) {
        const QMetaProperty p = mo->property(i);
        if (!isTextureProperty(p))
            continue;
        auto *texture = qobject_cast<QQuick3DTexture *>(p.read(m_owner).value<QObject *>());
        if (texture && !current.contains(texture))
            current.append(texture);
    }

    // Those that left (or died: the QPointer is null) are let go; the others keep their
    // connections and reference, and only follow a replaced textureData.
    for (qsizetype i = m_watched.size() - 1; i >= 0; --i) {
        WatchedTexture &w = m_watched[i];
        if (w.texture && current.contains(w.texture.data())) {
            if (w.data != w.texture->textureData())
                watchData(w);
            continue;
        }
        unwatch(w);
        m_watched.removeAt(i);
    }
    for (QQuick3DTexture *texture : std::as_const(current)) {
        const bool known = std::any_of(m_watched.cbegin(), m_watched.cend(),
                                       [texture](const WatchedTexture &w) { return w.texture == texture; });
        if (known)
            continue;
        WatchedTexture w;
        w.texture = texture;
        watch(w);
        m_watched.append(std::move(w));
    }
}

void DeclaredProperties::watch(WatchedTexture &w)
{
    QQuick3DTexture *texture = w.texture.data();
    // Any change of the Texture (source, data, filters, provider) may change what the shader
    // samples; its destruction too.
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("onTextureChanged()"));
    const QMetaObject *tmo = texture->metaObject();
    for (int s = 0; s < tmo->methodCount(); ++s) {
        const QMetaMethod m = tmo->method(s);
        if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0 && m.name().endsWith("Changed"))
            w.connections.append(connect(texture, m, this, slot));
    }
    // The property still points at the dying object until QML clears it; the next snapshot
    // skips it (QPointer) and the next watch drops it.
    w.connections.append(connect(texture, &QObject::destroyed, this, &DeclaredProperties::changed));
    watchData(w);
    reference(w);
}

void DeclaredProperties::watchData(WatchedTexture &w)
{
    for (const auto &c : std::as_const(w.dataConnections))
        disconnect(c);
    w.dataConnections.clear();
    w.data = w.texture ? w.texture->textureData() : nullptr;
    if (QQuick3DTextureData *data = w.data.data()) {
        // The data's size, format, depth or texels.
        w.dataConnections.append(
            connect(data, &QQuick3DTextureData::textureDataNodeDirty, this, &DeclaredProperties::changed));
        w.dataConnections.append(connect(data, &QObject::destroyed, this, &DeclaredProperties::changed));
    }
}

void DeclaredProperties::unwatch(WatchedTexture &w)
{
    for (const auto &c : std::as_const(w.connections))
        disconnect(c);
    for (const auto &c : std::as_const(w.dataConnections))
        disconnect(c);
    w.connections.clear();
    w.dataConnections.clear();
    release(w);
}

void DeclaredProperties::reference(WatchedTexture &w)
{
    if (w.referencedIn == m_sceneManager)
        return;
    release(w);
    if (w.texture && m_sceneManager) {
        QQuick3DObjectPrivate::refSceneManager(w.texture.data(), *m_sceneManager);
        w.referencedIn = m_sceneManager;
    }
}

void DeclaredProperties::release(WatchedTexture &w)
{
    // A dead manager took its references with it; a dead texture has none to give back.
    if (w.referencedIn && w.texture)
        QQuick3DObjectPrivate::derefSceneManager(w.texture.data());
    w.referencedIn = nullptr;
}

void DeclaredProperties::setSceneManager(QQuick3DSceneManager *manager)
{
    m_sceneManager = manager;
    for (WatchedTexture &w : m_watched)
        reference(w);
}

PropertySnapshot DeclaredProperties::snapshot() const
{
    PropertySnapshot s;
    const QMetaObject *mo = m_owner->metaObject();
    for (int i : m_indices) {
        const QMetaProperty p = mo->property(i);
        if (isTextureProperty(p)) {
            TextureInput t;
            t.name = p.name();
            auto *texture = qobject_cast<QQuick3DTexture *>(p.read(m_owner).value<QObject *>());
            const bool alive = std::any_of(m_watched.cbegin(), m_watched.cend(), [texture](const WatchedTexture &w) {
                return w.texture && w.texture == texture;
            });
            if (texture && alive) {
                t.kind = kindOf(texture);
                t.image = static_cast<QSSGRenderImage *>(QQuick3DObjectPrivate::get(texture)->spatialNode);
            }
            s.textures.append(t);
            continue;
        }
        UniformValue u;
        u.name = p.name();
        u.glslType = glslTypeOf(p.metaType().id());
        QVariant v = p.read(m_owner);
        if (v.metaType().id() == QMetaType::QColor) {
            const QColor c = v.value<QColor>();
            v = QVector4D(linearFromSrgb(c), c.alphaF());
        }
        u.value = v;
        s.uniforms.append(u);
    }
    return s;
}

} // namespace extkit
