// SkyBackground: the pass of a CompatSkyMaterial (skymaterial.h) that draws the sky under
// the models, QML side. Each sky owns one (`background`); SkyEnvironment puts it into the
// View3D's extensions.
#pragma once

#include "compatglobal.h"
#include <Quick3DExtKit/queuedupdate.h>

#include <QtCore/qpointer.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick/qquickwindow.h>
#include <QtQuick3D/QQuick3DRenderExtension>
#include <atomic>
#include <memory>

class QQuick3DSceneEnvironment;

namespace compat {

class CompatSkyMaterial;

// The pass that draws the sky under the models (uncreatable: each sky owns one).
class QUICK3DCOMPAT_EXPORT SkyBackground : public QQuick3DRenderExtension
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit SkyBackground(CompatSkyMaterial *sky);

    // Where tone mapping and post effects come from (set by SkyEnvironment).
    void setEnvironment(QQuick3DSceneEnvironment *environment);
    void markChanged();

protected:
    QSSGRenderGraphObject *updateSpatialNode(QSSGRenderGraphObject *node) override;

private:
    void watchWindow();

    CompatSkyMaterial *m_sky;
    QPointer<QQuick3DSceneEnvironment> m_environment;
    // Set by the render side while the reprojected screen-space sky has not yet been
    // marched in full since the view or the sky last changed: each frame then asks for the
    // next, since the engine renders a view only when something in it changed.
    std::shared_ptr<std::atomic<bool>> m_converging = std::make_shared<std::atomic<bool>>(false);
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_environmentConnections;
    extkit::QueuedUpdate m_queuedUpdate;
};

} // namespace compat
