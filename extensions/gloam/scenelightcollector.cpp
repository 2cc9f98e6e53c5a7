// SceneLightCollector: the scene's lights gathered for the fog; see scenelightcollector.h.
#include "scenelightcollector.h"
#include "foglightsettings.h"
#include "ieslightprofileindex.h"

#include <Quick3DExtKit/colorspace.h>

#include <QtQuick3D/private/qquick3dabstractlight_p.h>
#include <QtQuick3D/private/qquick3dpointlight_p.h>
#include <QtQuick3D/private/qquick3dspotlight_p.h>
#include <QtQuick3D/private/qquick3dviewport_p.h>
#include <QtQuick3D/ssg/qquick3dextensionhelpers.h>
#include <cmath>

namespace gloam {

namespace {

// A light below a hidden node is hidden too, so the walk skips hidden subtrees.
void walkLights(QQuick3DObject *object, QList<QQuick3DAbstractLight *> *lights)
{
    if (auto *node = qobject_cast<QQuick3DNode *>(object); node && !node->visible())
        return;
    if (auto *light = qobject_cast<QQuick3DAbstractLight *>(object))
        lights->append(light);
    const QList<QQuick3DObject *> children = object->childItems();
    for (QQuick3DObject *child : children)
        walkLights(child, lights);
}

FogLightData lightData(QQuick3DAbstractLight *light)
{
    FogLightData data;
    data.position = light->scenePosition();
    data.forward = light->forward().normalized();
    data.right = light->right().normalized();
    data.up = light->up().normalized();
    // The engine takes light and fog colours as sRGB and lights in linear space.
    data.color = extkit::linearFromSrgb(light->color()) * light->brightness();
    // Null until the engine has made the light's node (the first sync), after which the
    // next gather hands it over.
    data.node = quint64(QQuick3DExtensionHelpers::getNodeId(*light));
    data.castsShadow = light->castsShadow();
    if (auto *spot = qobject_cast<QQuick3DSpotLight *>(light)) {
        data.type = FogLightData::Spot;
        data.fade = { spot->constantFade(), spot->linearFade(), spot->quadraticFade() };
        // The engine's cone angles are measured from edge to edge.
        const float outer = qBound(0.0f, spot->coneAngle(), 180.0f);
        const float inner = qBound(0.0f, spot->innerConeAngle(), outer);
        data.cosOuterHalfAngle = std::cos(qDegreesToRadians(outer * 0.5f));
        data.cosInnerHalfAngle = std::cos(qDegreesToRadians(inner * 0.5f));
    } else if (auto *point = qobject_cast<QQuick3DPointLight *>(light)) {
        data.type = FogLightData::Point;
        data.fade = { point->constantFade(), point->linearFade(), point->quadraticFade() };
    } else {
        data.type = FogLightData::Directional;
    }
    return data;
}

} // namespace

SceneLightCollector::Result SceneLightCollector::collect(const QQuick3DViewport &view, const float (&fogEnergy)[3],
                                                         const QList<QPointer<IESLightProfileIndex>> &profiles,
                                                         const QList<QPointer<FogLightSettings>> &settings,
                                                         int atlasProfiles)
{
    QList<QQuick3DAbstractLight *> lights;
    walkLights(view.scene(), &lights);
    if (QQuick3DNode *imported = view.importScene())
        walkLights(imported, &lights);

    Result result;
    for (QQuick3DAbstractLight *light : std::as_const(lights)) {
        if (light->brightness() <= 0.0f)
            continue;
        FogLightData data = lightData(light);
        float energy = fogEnergy[data.type];
        for (const QPointer<FogLightSettings> &own : settings) {
            if (own && own->light() == light)
                energy = own->enabled() ? own->fogEnergy() : 0.0f;
        }
        data.color *= energy;
        if (data.color.isNull())
            continue; // a light the fog does not show (fog energy 0, or black)
        if (result.lights.size() == fogMaxLights) {
            result.truncated = true;
            break;
        }
        for (const QPointer<IESLightProfileIndex> &profile : profiles) {
            if (profile && profile->light() == light && profile->index() >= 0 && profile->index() < atlasProfiles) {
                data.iesProfile = profile->index();
                data.iesIntensity = profile->intensity();
            }
        }
        result.lights.append(data);
    }
    return result;
}

} // namespace gloam
