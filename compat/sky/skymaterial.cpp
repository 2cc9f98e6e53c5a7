// CompatSkyMaterial and its background pass, QML side.
#include "skymaterial.h"
#include "skybackgroundnode.h"
#include "skycubenode.h"

#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/private/qquick3dscenemanager_p.h>
#include <QtQuick3D/private/qquick3dsceneenvironment_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>

namespace compat {

SkyBackground::SkyBackground(CompatSkyMaterial *sky) : QQuick3DRenderExtension(sky), m_sky(sky) {}

void SkyBackground::setEnvironment(QQuick3DSceneEnvironment *environment)
{
    if (m_environment == environment)
        return;
    for (const auto &c : std::as_const(m_environmentConnections))
        disconnect(c);
    m_environmentConnections.clear();
    m_environment = environment;
    if (environment) {
        m_environmentConnections.append(
            connect(environment, &QQuick3DSceneEnvironment::tonemapModeChanged, this, &SkyBackground::markChanged));
        m_environmentConnections.append(connect(environment, &QObject::destroyed, this, &SkyBackground::markChanged));
    }
    markChanged();
}

void SkyBackground::markChanged()
{
    m_queuedUpdate.request(this);
}

void SkyBackground::watchWindow()
{
    QQuick3DSceneManager *manager = QQuick3DObjectPrivate::get(this)->sceneManager;
    QQuickWindow *window = manager ? manager->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, &QQuickWindow::frameSwapped, this, nullptr);
    m_window = window;
    if (window) {
        // frameSwapped comes from the render thread: queued to this object's thread.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_converging->load())
                    markChanged();
            },
            Qt::QueuedConnection);
    }
}

QSSGRenderGraphObject *SkyBackground::updateSpatialNode(QSSGRenderGraphObject *node)
{
    watchWindow();
    auto *n = static_cast<SkyBackgroundNode *>(node);
    if (!n)
        n = new SkyBackgroundNode;
    n->setConvergingFlag(m_converging);
    auto *skyNode = static_cast<SkyCubeNode *>(QQuick3DObjectPrivate::get(m_sky)->spatialNode);
    n->setSky(skyNode);
    if (!skyNode)
        markChanged();   // the sky's own node comes with its first sync
    n->setMode(m_sky->skyboxMode());
    // The environment's tone mapping; the pass applies it only when the main target holds
    // display values (see SkyBackgroundNode::prepareRender).
    n->setTonemap(m_environment ? int(m_environment->tonemapMode()) : 0);
    n->setName(extkit::Diagnostics::describeObject(m_sky, "CompatSkyMaterial"));
    return n;
}

// ---------------------------------------------------------------------------------------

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
