// SkyEnvironment: a SceneEnvironment that takes its background and its image-based
// lighting from a CompatSkyMaterial, as Qt 6.12's environment does with its sky-material
// background mode. Everything else is the plain SceneEnvironment (tone mapping, probe
// exposure, effects...). It must be the `environment` of a View3D.
//
//     environment: SkyEnvironment { skyMaterial: sky; probeExposure: 0.25 }
//
// It keeps `backgroundMode` at Transparent (the sky's pass covers the whole view), sets
// `lightProbe` to the sky's radiance cube while the sky's enableIBL is true (null
// otherwise) and adds the sky's background pass to the View3D's extensions.
#pragma once

#include "compatglobal.h"
#include "skymaterial.h"

#include <QtCore/qpointer.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick3D/private/qquick3dsceneenvironment_p.h>

class QQuick3DViewport;

namespace compat {

class QUICK3DCOMPAT_EXPORT SkyEnvironment : public QQuick3DSceneEnvironment
{
    Q_OBJECT
    Q_PROPERTY(
        compat::CompatSkyMaterial *skyMaterial READ skyMaterial WRITE setSkyMaterial NOTIFY skyMaterialChanged FINAL)
    QML_ELEMENT
public:
    explicit SkyEnvironment(QQuick3DObject *parent = nullptr);
    ~SkyEnvironment() override;

    CompatSkyMaterial *skyMaterial() const { return m_sky; }
    void setSkyMaterial(CompatSkyMaterial *sky);

    void componentComplete() override;

Q_SIGNALS:
    void skyMaterialChanged();

private:
    void apply();
    QQuick3DViewport *view() const;

    QPointer<CompatSkyMaterial> m_sky;
    QPointer<QQuick3DViewport> m_attachedView;
    QPointer<SkyBackground> m_attachedBackground;
    QList<QMetaObject::Connection> m_skyConnections;
    bool m_complete = false;
};

} // namespace compat
