// QuadTextureProvider, QML side: settings and declared properties, copied to the render
// side on sync.
#include "quadtextureprovider.h"
#include "quadprovidernode.h"
#include <Quick3DExtKit/propertysetter.h>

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
    if (extkit::assignProperty(this, m_fragmentShader, url, &QuadTextureProvider::fragmentShaderChanged)) {
        m_shaderChanged = true;
        markChanged();
    }
}

void QuadTextureProvider::setFormat(QQuick3DShaderUtilsBuffer::TextureFormat format)
{
    if (extkit::assignProperty(this, m_format, format, &QuadTextureProvider::formatChanged))
        markChanged();
}

void QuadTextureProvider::setWidth(int width)
{
    if (extkit::assignProperty(this, m_width, width, &QuadTextureProvider::widthChanged))
        markChanged();
}

void QuadTextureProvider::setHeight(int height)
{
    if (extkit::assignProperty(this, m_height, height, &QuadTextureProvider::heightChanged))
        markChanged();
}

QSSGRenderGraphObject *QuadTextureProvider::updateSpatialNode(QSSGRenderGraphObject *node)
{
    auto *n = static_cast<QuadProviderNode *>(node);
    // A new node knows nothing yet: it takes every setting, whether or not one changed since
    // the last sync (a node made after the settings were handed to an earlier one, or in a
    // sync that carries no change, would otherwise render a target of no size).
    const bool created = !n;
    if (created)
        n = new QuadProviderNode;
    const extkit::PropertySnapshot props = snapshot();
    if (takeChanged() || created) {
        if (m_shaderChanged || created) {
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
