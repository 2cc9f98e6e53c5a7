// QuadTextureProvider: a texture provider that runs a fragment shader once per texel of
// its own texture, over a full-screen triangle.
//
// Shader dialect: entry `void MAIN()`, input `INPUT_UV` (vec2, texel centre in 0..1,
// [1,1] the top right texel), `OUTPUT_SIZE` (vec2, texels), output `FRAGCOLOR` (vec4).
// Every property declared on the instance in QML is a uniform or sampler of the same
// name (mapping in declaredproperties.h). Show the result with
// `Texture { textureProvider: theProvider }`, in a material or as another provider's input.
//
// It renders again only when one of its inputs changed: a property, the shader, the size
// or format, or an input texture's content; an input provider is brought up to date before
// this one renders in the same frame. Failures are warnings of this object, named by its id
// (see diagnostics.h): a shader file that is missing or empty, or that fails to compile
// (with its file, line and reason), leaves the texture black; a size or format that cannot
// be rendered, or a GPU resource the driver refuses, publishes nothing until the size or
// format changes to one that works.
#pragma once

#include "compatglobal.h"
#include <Quick3DExtKit/providerobject.h>

#include <QtCore/qurl.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick3D/private/qquick3dshaderutils_p.h>

namespace compat {

class QUICK3DCOMPAT_EXPORT QuadTextureProvider : public extkit::ProviderObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl fragmentShader READ fragmentShader WRITE setFragmentShader NOTIFY fragmentShaderChanged FINAL)
    Q_PROPERTY(QQuick3DShaderUtilsBuffer::TextureFormat format READ format WRITE setFormat NOTIFY formatChanged FINAL)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged FINAL)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged FINAL)
    QML_ELEMENT
public:
    explicit QuadTextureProvider(QQuick3DObject *parent = nullptr);
    ~QuadTextureProvider() override;

    QUrl fragmentShader() const { return m_fragmentShader; }
    void setFragmentShader(const QUrl &url);
    // Default RGBA8. Supported: RGBA8, RGBA16F, RGBA32F, R8, R16, R16F, R32F.
    QQuick3DShaderUtilsBuffer::TextureFormat format() const { return m_format; }
    void setFormat(QQuick3DShaderUtilsBuffer::TextureFormat format);
    // Texels; default 256 x 256.
    int width() const { return m_width; }
    void setWidth(int width);
    int height() const { return m_height; }
    void setHeight(int height);

Q_SIGNALS:
    void fragmentShaderChanged();
    void formatChanged();
    void widthChanged();
    void heightChanged();

protected:
    QSSGRenderGraphObject *updateSpatialNode(QSSGRenderGraphObject *node) override;

private:
    QUrl m_fragmentShader;
    QQuick3DShaderUtilsBuffer::TextureFormat m_format = QQuick3DShaderUtilsBuffer::TextureFormat::RGBA8;
    int m_width = 256;
    int m_height = 256;
    bool m_shaderChanged = true;
};

} // namespace compat
