// FogLightSettings: one light's fog settings; see foglightsettings.h.
#include "foglightsettings.h"

#include <Quick3DExtKit/propertysetter.h>
#include <algorithm>
#include <cmath>

namespace gloam {

void FogLightSettings::setLight(QQuick3DAbstractLight *light)
{
    extkit::assignProperty(this, m_light, light, &FogLightSettings::lightChanged);
}

void FogLightSettings::setFogEnergy(float energy)
{
    // NaN and the infinities become 0, and finite negatives are raised to 0, so -2 is stored as 0.
    // The finite test is needed because std::max(NaN, 0.0f) would return the NaN.
    energy = std::isfinite(energy) ? std::max(energy, 0.0f) : 0.0f;
    extkit::assignProperty(this, m_fogEnergy, energy, &FogLightSettings::fogEnergyChanged);
}

void FogLightSettings::setEnabled(bool enabled)
{
    extkit::assignProperty(this, m_enabled, enabled, &FogLightSettings::enabledChanged);
}

} // namespace gloam
