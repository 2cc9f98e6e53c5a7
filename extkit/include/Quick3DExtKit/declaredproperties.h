// The properties that a QML document declares on an instance of a shader-carrying type
// (a QuadTextureProvider, a sky material, a fog volume...) and their values as shader
// uniforms and samplers.
//
// Mapping: real -> float, int -> int, bool -> bool, vector2d/3d/4d -> vec2/3/4,
// color -> vec4 (linear: the sRGB channels are decoded, alpha kept), matrix4x4 -> mat4,
// Texture -> sampler2D, or sampler3D when its textureData has a depth, or the sampler its
// texture provider hints (3D, cube). Properties of other types (a Node, a string, var)
// are not uniforms; they are skipped. Real values are double in QML and float in shaders.
//
// Lives on the GUI thread; snapshot() is taken in updateSpatialNode (GUI thread blocked)
// and handed to the render side.
//
// The Textures the properties hold are inputs whose life TextureInputs looks after
// (textureinputs.h): watched once each, one scene reference each while held.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/textureinputs.h>

#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qvariant.h>

class QQuick3DObject;
class QQuick3DTexture;
class QQuick3DSceneManager;
struct QSSGRenderImage;

namespace extkit {

enum class SamplerKind { Sampler2D, Sampler3D, SamplerCube };

struct UniformValue
{
    QByteArray name;
    QByteArray glslType;   // "float", "int", "bool", "vec2", "vec3", "vec4", "mat4"
    QVariant value;        // double, int, bool, QVector2D/3D/4D, QMatrix4x4 (colours already linear)
};

struct TextureInput
{
    QByteArray name;
    SamplerKind kind = SamplerKind::Sampler2D;
    QSSGRenderImage *image = nullptr;   // the Texture's render node at snapshot time; null when unset
};

struct QUICK3DEXTKIT_EXPORT PropertySnapshot
{
    QList<UniformValue> uniforms;
    QList<TextureInput> textures;

    // GLSL member declarations of the uniforms ("float name;\n"...), for a uniform block.
    QByteArray uniformDeclarations() const;
    // GLSL sampler declarations, bindings from `firstBinding` on in list order.
    QByteArray samplerDeclarations(int firstBinding) const;
    // Everything that changes the generated shader code (names, types, sampler kinds).
    QByteArray layoutSignature() const;
};

class QUICK3DEXTKIT_EXPORT DeclaredProperties : public QObject
{
    Q_OBJECT
public:
    // `owner`'s properties from `firstIndex` on (its C++ type's propertyCount()) are the
    // declared ones.
    DeclaredProperties(QQuick3DObject *owner, int firstIndex);

    // Finds the declared properties and connects their change signals; call once the
    // owner's component is complete.
    void scan();
    // Gives every Texture input the owner's scene manager, so that the engine builds its
    // render node (and runs its texture provider); call from the owner's itemChange on
    // ItemSceneChange. The references taken under an earlier manager are given back first;
    // null (the owner left its scene) only gives them back.
    void setSceneManager(QQuick3DSceneManager *manager) { m_inputs.setSceneManager(manager); }

    PropertySnapshot snapshot() const;

Q_SIGNALS:
    // A declared property, an input texture or that texture's data changed, or an input
    // went away.
    void changed();

private Q_SLOTS:
    void onPropertyChanged();
    // A Texture property changed: the set of inputs may differ.
    void onTexturePropertyChanged();

private:
    // The distinct Textures the properties hold now, in declaration order.
    QList<QQuick3DTexture *> heldTextures() const;

    QQuick3DObject *m_owner;
    int m_firstIndex;
    QList<int> m_indices;   // owner property indices of the uniforms and samplers
    // Created with this object, first among the owner's children: it dies before the
    // Textures declared inline on the owner, so every reference still taken is given back
    // to a live object.
    TextureInputs m_inputs;
};

} // namespace extkit
