// Declared QML properties of an instance as shader uniforms and samplers.
#include "declaredproperties.h"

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
#include <cmath>

namespace compat {

namespace {

// An empty result means the type has no uniform form, and scan() relies on that to leave the
// property out. QColor shares vec4 with QVector4D because snapshot() hands colours over as a
// QVector4D.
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

// Value types such as double have no meta-object, hence the null test. Going by inherits() accepts
// properties declared as a subclass of Texture too.
bool isTextureProperty(const QMetaProperty &p)
{
    const QMetaObject *mo = p.metaType().metaObject();
    return mo && mo->inherits(&QQuick3DTexture::staticMetaObject);
}

// Texture data with a depth above 0 decides first, then the provider's hint. No texture, no hint
// or another hint ends as a 2D sampler.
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

// The piecewise sRGB curve: linear up to 0.04045, a power above it. For example 0.5 gives (0.555 /
// 1.055)^2.4, about 0.214.
float DeclaredProperties::srgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

QByteArray PropertySnapshot::uniformDeclarations() const
{
    QByteArray out;
    for (const UniformValue &u : uniforms)
        out += "    " + u.glslType + ' ' + u.name + ";\n";
    return out;
}

// Bindings count up from firstBinding in the order of `textures`, so whoever binds them must
// follow the same order: with firstBinding 2, two textures get 2 and 3.
QByteArray PropertySnapshot::samplerDeclarations(int firstBinding) const
{
    QByteArray out;
    int binding = firstBinding;
    for (const TextureInput &t : textures) {
        out += "layout(binding = " + QByteArray::number(binding++) + ") uniform "
                + samplerType(t.kind) + ' ' + t.name + ";\n";
    }
    return out;
}

// Holds types, names and their order but no values. A new number or image leaves it equal, while a
// texture turning from 2D to 3D changes it, as the sampler declaration does.
QByteArray PropertySnapshot::layoutSignature() const
{
    QByteArray sig;
    for (const UniformValue &u : uniforms)
        sig += u.glslType + ' ' + u.name + ';';
    for (const TextureInput &t : textures)
        sig += QByteArray(samplerType(t.kind)) + ' ' + t.name + ';';
    return sig;
}

// The owner is also the QObject parent, so this object is deleted with the owner whose properties
// it reads.
DeclaredProperties::DeclaredProperties(QQuick3DObject *owner, int firstIndex)
    : QObject(owner), m_owner(owner), m_firstIndex(firstIndex)
{
}

DeclaredProperties::~DeclaredProperties() = default;

void DeclaredProperties::scan()
{
    const QMetaObject *mo = m_owner->metaObject();
    // The connect call below takes method indexes, not signatures. The lookup is by text, so
    // renaming the slot or giving it parameters yields -1 without a compile error.
    const int slot = staticMetaObject.indexOfSlot("onPropertyChanged()");
    m_indices.clear();
    for (int i = m_firstIndex; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QByteArray(p.name()).startsWith("qt_"))
            continue;
        if (glslTypeOf(p.metaType().id()).isEmpty() && !isTextureProperty(p))
            continue;
        m_indices.append(i);
        // A property without a notify signal is still listed and read by snapshot(), but a change
        // of it does not raise changed().
        if (p.hasNotifySignal())
            QMetaObject::connect(m_owner, p.notifySignalIndex(), this, slot);
    }
    watchTextures();
}

// Watching comes before the signal: snapshot() accepts only textures in m_watched, so a listener
// that takes one at once would otherwise miss a texture just assigned.
void DeclaredProperties::onPropertyChanged()
{
    watchTextures();
    emit changed();
}

void DeclaredProperties::watchTextures()
{
    // Connections to the textures assigned before go first, or a texture no longer used by the
    // owner would keep raising changed().
    for (const auto &c : std::as_const(m_textureConnections))
        disconnect(c);
    m_textureConnections.clear();
    m_watched.clear();

    const QMetaObject *mo = m_owner->metaObject();
    for (int i : std::as_const(m_indices)) {
        const QMetaProperty p = mo->property(i);
        if (!isTextureProperty(p))
            continue;
        auto *texture = qobject_cast<QQuick3DTexture *>(p.read(m_owner).value<QObject *>());
        if (!texture)
            continue;
        m_watched.append(texture);
        // Covers a texture assigned once the scene manager is known; those assigned earlier get it
        // in setSceneManager().
        if (m_sceneManager)
            QQuick3DObjectPrivate::refSceneManager(texture, *m_sceneManager);
        // Any change of the Texture (source, data, filters, provider) or of its data's
        // size, format or depth may change what the shader samples; its destruction too.
        auto onChange = [this] { emit changed(); };
        const QMetaObject *tmo = texture->metaObject();
        // The walk includes inherited signals. They lead to onPropertyChanged() rather than
        // straight to changed(), so that a texture that got another data object has that one
        // watched in place of the old.
        for (int s = 0; s < tmo->methodCount(); ++s) {
            const QMetaMethod m = tmo->method(s);
            if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0
                    && m.name().endsWith("Changed"))
                m_textureConnections.append(connect(texture, m, this, metaObject()->method(metaObject()->indexOfSlot("onPropertyChanged()"))));
        }
        m_textureConnections.append(connect(texture, &QObject::destroyed, this, [this] {
            // The property still points at the dying object until QML clears it; the
            // next snapshot skips it (QPointer).
            emit changed();
        }));
        if (QQuick3DTextureData *data = texture->textureData()) {
            m_textureConnections.append(connect(data, &QQuick3DTextureData::textureDataNodeDirty, this, onChange));
            m_textureConnections.append(connect(data, &QObject::destroyed, this, onChange));
        }
    }
}

// A null manager is only stored. With a real one, the textures already watched are handed to it,
// skipping those destroyed since.
void DeclaredProperties::setSceneManager(QQuick3DSceneManager *manager)
{
    m_sceneManager = manager;
    if (!manager)
        return;
    for (const auto &texture : std::as_const(m_watched)) {
        if (texture)
            QQuick3DObjectPrivate::refSceneManager(texture, *manager);
    }
}

QStringList DeclaredProperties::propertyNames() const
{
    QStringList names;
    const QMetaObject *mo = m_owner->metaObject();
    for (int i : m_indices)
        names.append(QString::fromLatin1(mo->property(i).name()));
    return names;
}

// Reads the values as they are now, in the order of m_indices, which propertyNames() follows too.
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
            bool alive = false;
            // Compares addresses with the guarded pointers, which are null once their texture is
            // destroyed. A texture that fails the test still gets its entry, without an image, so
            // the sampler stays declared and the bindings after it do not shift.
            for (const auto &w : m_watched)
                alive = alive || (w && w.data() == texture);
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
        // The shader gets linear colour: toRgb() first brings other colour specs (HSV, for
        // instance) to RGB, then the three channels are converted. Alpha is not a colour and stays
        // as it is.
        if (v.metaType().id() == QMetaType::QColor) {
            const QColor c = v.value<QColor>().toRgb();
            v = QVector4D(srgbToLinear(c.redF()), srgbToLinear(c.greenF()), srgbToLinear(c.blueF()), c.alphaF());
        }
        u.value = v;
        s.uniforms.append(u);
    }
    return s;
}

} // namespace compat
