// Declared QML properties of an instance as shader uniforms and samplers: which properties
// are, with which GLSL type and value. The life of their Texture inputs is textureinputs.cpp.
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

namespace extkit {

namespace {

// Turns the properties declared on a QML object into shader inputs: GLSL declarations, a signature
// of their shape, and their current values. scan() picks the usable properties by index and
// connects their notify signals; heldTextures() and snapshot() read through those indices, so they
// yield nothing before scan() has run. Texture properties become samplers and are watched through
// m_inputs, the others become uniforms. Changes of both kinds end in changed(), after which a new
// snapshot() holds the new state.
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

// Value types such as double have no meta-object, hence the null test; inherits() also accepts
// properties typed as a subclass of the texture class.
bool isTextureProperty(const QMetaProperty &p)
{
    const QMetaObject *mo = p.metaType().metaObject();
    return mo && mo->inherits(&QQuick3DTexture::staticMetaObject);
}

// The kind follows the texture held at the moment, not the property's type, so assigning a cube
// map where a 2D image was held changes layoutSignature(). Data with a depth above 0 settles it
// before the provider's hint is asked; a null or unhinted texture counts as 2D.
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
    // Bindings are handed out in list order: with firstBinding 1 and two textures they are 1 and
    // 2. Code that binds the textures must walk the list in the same order.
    int binding = firstBinding;
    for (const TextureInput &t : textures) {
        out += "layout(binding = " + QByteArray::number(binding++) + ") uniform " + samplerType(t.kind) + ' ' + t.name
               + ";\n";
    }
    return out;
}

// Holds types, names and sampler kinds but no values: a float a and a 2D texture t give "float
// a;sampler2D t;" whatever a is.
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
    connect(&m_inputs, &TextureInputs::changed, this, &DeclaredProperties::changed);
}

void DeclaredProperties::scan()
{
    const QMetaObject *mo = m_owner->metaObject();
    // Looked up by text, so renaming a slot without changing the string here gives -1, and the
    // compiler does not notice.
    const int uniformSlot = staticMetaObject.indexOfSlot("onPropertyChanged()");
    const int textureSlot = staticMetaObject.indexOfSlot("onTexturePropertyChanged()");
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
    m_inputs.update(heldTextures());
}

void DeclaredProperties::onPropertyChanged()
{
    emit changed();
}

void DeclaredProperties::onTexturePropertyChanged()
{
    // Must come before the signal: snapshot() gives an image only to watched textures, so a
    // listener that reads it at once would otherwise miss the new one.
    m_inputs.update(heldTextures());
    emit changed();
}

QList<QQuick3DTexture *> DeclaredProperties::heldTextures() const
{
    QList<QQuick3DTexture *> held;
    const QMetaObject *mo = m_owner->metaObject();
    for (int i : m_indices) {
        const QMetaProperty p = mo->property(i);
        if (!isTextureProperty(p))
            continue;
        auto *texture = qobject_cast<QQuick3DTexture *>(p.read(m_owner).value<QObject *>());
        if (texture && !held.contains(texture))
            held.append(texture);
    }
    return held;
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
            if (m_inputs.isWatched(texture)) {
                t.kind = kindOf(texture);
                t.image = static_cast<QSSGRenderImage *>(QQuick3DObjectPrivate::get(texture)->spatialNode);
            }
            // Appended even without a usable texture, so the sampler stays declared and the
            // bindings after it do not shift.
            s.textures.append(t);
            continue;
        }
        UniformValue u;
        u.name = p.name();
        u.glslType = glslTypeOf(p.metaType().id());
        QVariant v = p.read(m_owner);
        // Writing into the uniform block takes colours as they are, so the conversion to linear
        // happens here; alpha is not gamma coded and passes unchanged.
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
