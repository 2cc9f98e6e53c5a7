// CompatSkyMaterial, QML side.
#include "skymaterial.h"
#include "skycubenode.h"

#include <Quick3DExtKit/propertysetter.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>

namespace compat {

namespace {

// `value` within least..most; a value outside is warned of, naming the property, and bounded.
int boundedSetting(const char *property, int value, int least, int most)
{
    // With the limits 16..1024, 2000 becomes 1024 and 8 becomes 16; the setters store this result,
    // so the property reads back the bounded value.
    const int bounded = qBound(least, value, most);
    if (bounded != value)
        qWarning("CompatSkyMaterial: %s %d outside %d..%d, using %d", property, value, least, most, bounded);
    return bounded;
}

} // namespace

CompatSkyMaterial::CompatSkyMaterial(QQuick3DObject *parent)
    : extkit::ProviderObject(&CompatSkyMaterial::staticMetaObject, parent), m_lightProbe(new QQuick3DTexture(this)),
      m_background(new SkyBackground(this))
{
    setSamplerHint(SamplerHint::SamplerCube);
    // The light probe texture takes its content from this object, which is why the sampler hint
    // has to be a cube.
    m_lightProbe->setTextureProvider(this);
}

CompatSkyMaterial::~CompatSkyMaterial() = default;

void CompatSkyMaterial::setFragmentShader(const QUrl &url)
{
    if (!extkit::assignProperty(this, m_fragmentShader, url, &CompatSkyMaterial::fragmentShaderChanged))
        return;
    // Kept apart from the general changed mark so that a sync after, say, a new sample count does
    // not load the shader again. It takes effect only together with markChanged(), since
    // updateSpatialNode() looks at it inside the takeChanged() branch.
    m_shaderChanged = true;
    markChanged();
}

void CompatSkyMaterial::setSkyboxMode(SkyboxMode mode)
{
    // An enum property can be handed any integer from QML. There is no nearest mode to fall back
    // to, so the old one stays and no change is signalled.
    if (mode < Cubemap || mode > ScreenSpaceQuarter) {
        qWarning("CompatSkyMaterial: skyboxMode %d is not one of Cubemap (0), ScreenSpaceFull (1), "
                 "ScreenSpaceHalf (2), ScreenSpaceQuarter (3); kept %d",
                 int(mode), int(m_skyboxMode));
        return;
    }
    if (!extkit::assignProperty(this, m_skyboxMode, mode, &CompatSkyMaterial::skyboxModeChanged))
        return;
    markChanged();
    m_background->markChanged();
}

void CompatSkyMaterial::setEnableIBL(bool enable)
{
    if (extkit::assignProperty(this, m_enableIBL, enable, &CompatSkyMaterial::enableIBLChanged))
        markChanged();
}

void CompatSkyMaterial::setIblRenderFrames(int frames)
{
    if (extkit::assignProperty(this, m_iblRenderFrames, boundedSetting("iblRenderFrames", frames, 0, 60),
                               &CompatSkyMaterial::iblRenderFramesChanged))
        markChanged();
}

void CompatSkyMaterial::setIblSampleCount(int count)
{
    if (extkit::assignProperty(this, m_iblSampleCount, boundedSetting("iblSampleCount", count, 1, 256),
                               &CompatSkyMaterial::iblSampleCountChanged))
        markChanged();
}

void CompatSkyMaterial::setRadianceMapSize(int size)
{
    // ensureCubes() bounds the size to the same 16..1024; keep the two ranges equal, or the cube's
    // edge will differ from what the property reports.
    if (extkit::assignProperty(this, m_radianceMapSize, boundedSetting("radianceMapSize", size, 16, 1024),
                               &CompatSkyMaterial::radianceMapSizeChanged))
        markChanged();
}

void CompatSkyMaterial::setScreenSpaceReprojection(bool enable)
{
    if (extkit::assignProperty(this, m_screenSpaceReprojection, enable,
                               &CompatSkyMaterial::screenSpaceReprojectionChanged))
        markChanged();
}

QSSGRenderGraphObject *CompatSkyMaterial::updateSpatialNode(QSSGRenderGraphObject *node)
{
    auto *n = static_cast<SkyCubeNode *>(node);
    if (!n)
        n = new SkyCubeNode;
    // Taken on every sync, not just after a change, because syncNode() below needs it either way.
    const extkit::PropertySnapshot props = snapshot();
    if (takeChanged()) {
        if (m_shaderChanged) {
            m_shaderChanged = false;
            n->setSource(loadFragmentShader(m_fragmentShader));
        }
        SkySettings s;
        s.ibl = m_enableIBL;
        // With IBL off, Cubemap still needs the cube, but startJob() then queues the publish step
        // alone and skips prefiltering. With IBL off and a screen-space mode this is false and no
        // cube is rendered.
        s.cubeNeeded = m_enableIBL || m_skyboxMode == Cubemap;
        s.renderFrames = m_iblRenderFrames;
        s.sampleCount = m_iblSampleCount;
        s.size = m_radianceMapSize;
        s.reproject = m_screenSpaceReprojection;
        n->setSettings(s);
        n->setProperties(props);
        // A dirty node that needs its cube counts as pending work in hasPendingWork(), even before
        // an update has started.
        n->markDirty();
    }
    syncNode(n, props);
    return QQuick3DTextureProviderExtension::updateSpatialNode(n);
}

} // namespace compat
