// SkyBackground, QML side: the environment's tone mapping and the sky's state handed to the
// render side.
#include "skybackground.h"
#include "skybackgroundnode.h"
#include "skycubenode.h"
#include "skymaterial.h"

#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/private/qquick3dscenemanager_p.h>
#include <QtQuick3D/private/qquick3dsceneenvironment_p.h>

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

} // namespace compat
