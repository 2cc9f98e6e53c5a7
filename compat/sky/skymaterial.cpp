// CompatSkyMaterial, QML side.
#include "skymaterial.h"
#include "skycubenode.h"

#include <QtQuick3D/private/qquick3dtexture_p.h>

namespace compat {

CompatSkyMaterial::CompatSkyMaterial(QQuick3DObject *parent)
    : extkit::ProviderObject(&CompatSkyMaterial::staticMetaObject, parent), m_lightProbe(new QQuick3DTexture(this)),
      m_background(new SkyBackground(this))
{
    setSamplerHint(SamplerHint::SamplerCube);
    m_lightProbe->setTextureProvider(this);
}

CompatSkyMaterial::~CompatSkyMaterial() = default;

void CompatSkyMaterial::setFragmentShader(const QUrl &url)
{
    if (m_fragmentShader == url)
        return;
    m_fragmentShader = url;
    m_shaderChanged = true;
    emit fragmentShaderChanged();
    markChanged();
}

void CompatSkyMaterial::setSkyboxMode(SkyboxMode mode)
{
    if (m_skyboxMode == mode)
        return;
    if (mode < Cubemap || mode > ScreenSpaceQuarter) {
        qWarning("CompatSkyMaterial: skyboxMode %d is not one of Cubemap (0), ScreenSpaceFull (1), "
                 "ScreenSpaceHalf (2), ScreenSpaceQuarter (3); kept %d",
                 int(mode), int(m_skyboxMode));
        return;
    }
    m_skyboxMode = mode;
    emit skyboxModeChanged();
    markChanged();
    m_background->markChanged();
}

void CompatSkyMaterial::setEnableIBL(bool enable)
{
    if (m_enableIBL == enable)
        return;
    m_enableIBL = enable;
    emit enableIBLChanged();
    markChanged();
}

void CompatSkyMaterial::setIblRenderFrames(int frames)
{
    const int bounded = qBound(0, frames, 60);
    if (bounded != frames)
        qWarning("CompatSkyMaterial: iblRenderFrames %d outside 0..60, using %d", frames, bounded);
    if (m_iblRenderFrames == bounded)
        return;
    m_iblRenderFrames = bounded;
    emit iblRenderFramesChanged();
    markChanged();
}

void CompatSkyMaterial::setIblSampleCount(int count)
{
    const int bounded = qBound(1, count, 256);
    if (bounded != count)
        qWarning("CompatSkyMaterial: iblSampleCount %d outside 1..256, using %d", count, bounded);
    if (m_iblSampleCount == bounded)
        return;
    m_iblSampleCount = bounded;
    emit iblSampleCountChanged();
    markChanged();
}

void CompatSkyMaterial::setRadianceMapSize(int size)
{
    const int bounded = qBound(16, size, 1024);
    if (bounded != size)
        qWarning("CompatSkyMaterial: radianceMapSize %d outside 16..1024, using %d", size, bounded);
    if (m_radianceMapSize == bounded)
        return;
    m_radianceMapSize = bounded;
    emit radianceMapSizeChanged();
    markChanged();
}

void CompatSkyMaterial::setScreenSpaceReprojection(bool enable)
{
    if (m_screenSpaceReprojection == enable)
        return;
    m_screenSpaceReprojection = enable;
    emit screenSpaceReprojectionChanged();
    markChanged();
}

QSSGRenderGraphObject *CompatSkyMaterial::updateSpatialNode(QSSGRenderGraphObject *node)
{
    auto *n = static_cast<SkyCubeNode *>(node);
    if (!n)
        n = new SkyCubeNode;
    const extkit::PropertySnapshot props = snapshot();
    if (takeChanged()) {
        if (m_shaderChanged) {
            m_shaderChanged = false;
            n->setSource(loadFragmentShader(m_fragmentShader));
        }
        SkySettings s;
        s.ibl = m_enableIBL;
        s.cubeNeeded = m_enableIBL || m_skyboxMode == Cubemap;
        s.renderFrames = m_iblRenderFrames;
        s.sampleCount = m_iblSampleCount;
        s.size = m_radianceMapSize;
        s.reproject = m_screenSpaceReprojection;
        n->setSettings(s);
        n->setProperties(props);
        n->markDirty();
    }
    syncNode(n, props);
    return QQuick3DTextureProviderExtension::updateSpatialNode(n);
}

} // namespace compat
