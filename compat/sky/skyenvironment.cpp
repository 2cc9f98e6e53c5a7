// SkyEnvironment: wires a CompatSkyMaterial into the environment and its View3D.
#include "skyenvironment.h"

#include <QtQuick3D/private/qquick3dviewport_p.h>

namespace compat {

SkyEnvironment::SkyEnvironment(QQuick3DObject *parent) : QQuick3DSceneEnvironment(parent) {}

SkyEnvironment::~SkyEnvironment() = default;

void SkyEnvironment::setSkyMaterial(CompatSkyMaterial *sky)
{
    if (m_sky == sky)
        return;
    // The old sky's signals are cut first; otherwise toggling enableIBL on a sky no longer in use
    // would still run apply().
    for (const auto &c : std::as_const(m_skyConnections))
        disconnect(c);
    m_skyConnections.clear();
    m_sky = sky;
    if (sky) {
        m_skyConnections.append(connect(sky, &CompatSkyMaterial::enableIBLChanged, this, &SkyEnvironment::apply));
        // By the time destroyed is emitted the QPointer m_sky already reads null, so apply() drops
        // the light probe and detaches the pass as if no sky were set.
        m_skyConnections.append(connect(sky, &QObject::destroyed, this, &SkyEnvironment::apply));
    }
    emit skyMaterialChanged();
    apply();
}

void SkyEnvironment::componentComplete()
{
    QQuick3DSceneEnvironment::componentComplete();
    m_complete = true;
    apply();
}

QQuick3DViewport *SkyEnvironment::view() const
{
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *v = qobject_cast<QQuick3DViewport *>(o))
            return v;
    }
    return nullptr;
}

void SkyEnvironment::apply()
{
    // Setters that run while QML is still building the object stop here; componentComplete() then
    // applies their final state in one go.
    if (!m_complete)
        return;
    CompatSkyMaterial *sky = m_sky.data();
    setLightProbe(sky && sky->enableIBL() ? sky->lightProbe() : nullptr);
    if (sky)
        setBackgroundMode(QQuick3DSceneEnvironment::Transparent);

    // The background pass goes into the View3D's extension list (once).
    QQuick3DViewport *v = view();
    SkyBackground *background = sky ? sky->background() : nullptr;
    if (m_attachedView && m_attachedBackground && (m_attachedView != v || m_attachedBackground != background)) {
        // QQmlListProperty cannot remove an entry from the middle, so the others are collected,
        // the list is emptied and they go back in order: X, sky, Y becomes X, Y.
        QList<QQuick3DObject *> keep;
        QQmlListProperty<QQuick3DObject> list = m_attachedView->extensions();
        for (qsizetype i = 0; i < list.count(&list); ++i) {
            if (list.at(&list, i) != m_attachedBackground)
                keep.append(list.at(&list, i));
        }
        list.clear(&list);
        for (QQuick3DObject *o : std::as_const(keep))
            list.append(&list, o);
        m_attachedBackground->setEnvironment(nullptr);
        // Clearing this pointer is enough to make the attached test further down fail, so a new
        // background is appended even when the view stayed the same.
        m_attachedBackground.clear();
    }
    if (!background)
        return;
    if (!v) {
        qWarning("SkyEnvironment: not the environment of a View3D; the sky draws no background");
        return;
    }
    background->setEnvironment(this);
    // A toggle of enableIBL also comes through here; without this test it would append the same
    // pass again.
    if (m_attachedView == v && m_attachedBackground == background)
        return;
    QQmlListProperty<QQuick3DObject> list = v->extensions();
    list.append(&list, background);
    m_attachedView = v;
    m_attachedBackground = background;
}

} // namespace compat
