// The lights of a view's scene as the fog takes them: every visible DirectionalLight,
// PointLight and SpotLight below the view's scene and its imported scene (a light below a
// hidden node is hidden too), with a brightness above 0 and a colour the fog shows once scaled
// by its kind's fog energy (or its own, FogLightSettings), at most fogMaxLights of them, each with the IES profile that an
// IESLightProfileIndex gives it. Runs on the GUI thread, once per gather.
#pragma once

#include "fogframedata.h"

#include <QList>
#include <QPointer>

class QQuick3DViewport;

namespace gloam {

class FogLightSettings;
class IESLightProfileIndex;

class SceneLightCollector
{
public:
    struct Result
    {
        QList<FogLightData> lights;
        bool truncated = false; // more lights were visible than the fog takes
    };

    // `fogEnergy` by FogLightData::Type, unless a light's FogLightSettings say otherwise;
    // profile indices at or above `atlasProfiles` apply no profile.
    static Result collect(const QQuick3DViewport &view, const float (&fogEnergy)[3],
                          const QList<QPointer<IESLightProfileIndex>> &profiles,
                          const QList<QPointer<FogLightSettings>> &settings, int atlasProfiles);
};

} // namespace gloam
