// QuadTextureProvider, QML side: settings and declared properties, copied to the render
// side on sync.
#include "quadtextureprovider.h"
#include "quadprovidernode.h"

namespace compat {

namespace {
bool toRhiFormat(QQuick3DShaderUtilsBuffer::TextureFormat f, QRhiTexture::Format *out)
{
    using F = QQuick3DShaderUtilsBuffer::TextureFormat;
    switch (f) {
    case F::RGBA8: *out = QRhiTexture::RGBA8; return true;
    case F::RGBA16F: *out = QRhiTexture::RGBA16F; return true;
    case F::RGBA32F: *out = QRhiTexture::RGBA32F; return true;
    case F::R8: *out = QRhiTexture::R8; return true;
    case F::R16: *out = QRhiTexture::R16; return true;
    case F::R16F: *out = QRhiTexture::R16F; return true;
    case F::R32F: *out = QRhiTexture::R32F; return true;
    default: return false;
    }
}
} // namespace

QuadTextureProvider::QuadTextureProvider(QQuick3DObject *parent)
    : extkit::ProviderObject(&QuadTextureProvider::staticMetaObject, parent)
{
}

QuadTextureProvider::~QuadTextureProvider() = default;

void QuadTextureProvider::setFragmentShader(const QUrl &url)
{
    if (m_fragmentShader == url)
        return;
    m_fragmentShader = url;
    m_shaderChanged = true;
    emit fragmentShaderChanged();
    markChanged();
}

void QuadTextureProvider::setFormat(QQuick3DShaderUtilsBuffer::TextureFormat format)
{
    if (m_format == format)
        return;
    m_format = format;
    emit formatChanged();
    markChanged();
}

void QuadTextureProvider::setWidth(int width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit widthChanged();
    markChanged();
}

void QuadTextureProvider::setHeight(int height)
{
    if (m_height == height)
        return;
    m_height = height;
    emit heightChanged();
    markChanged();
}

QSSGRenderGraphObject *QuadTextureProvider::updateSpatialNode(QSSGRenderGraphObject *node)
{
    auto *n = static_cast<QuadProviderNode *>(node);
    if (!n)
        n = new QuadProviderNode;
    const extkit::PropertySnapshot props = snapshot();
    if (takeChanged()) {
        if (m_shaderChanged) {
            m_shaderChanged = false;
            n->setSource(loadFragmentShader(m_fragmentShader));
        }
        QRhiTexture::Format f = QRhiTexture::RGBA8;
        const bool formatValid = toRhiFormat(m_format, &f);
        n->setTarget(QSize(m_width, m_height), f, formatValid);
        n->setProperties(props);
        n->markDirty();
    }
    syncNode(n, props);
    return QQuick3DTextureProviderExtension::updateSpatialNode(n);
}

} // namespace compat
