// FogLightSettings: one light's fog settings; see foglightsettings.h.
#include "foglightsettings.h"

#include <algorithm>
#include <cmath>

namespace gloam {

void FogLightSettings::setLight(QQuick3DAbstractLight *light)
{
    if (m_light == light)
        return;
    m_light = light;
    emit lightChanged();
}

void FogLightSettings::setFogEnergy(float energy)
{
    energy = std::isfinite(energy) ? std::max(energy, 0.0f) : 0.0f;
    if (m_fogEnergy == energy)
        return;
    m_fogEnergy = energy;
    emit fogEnergyChanged();
}

void FogLightSettings::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

} // namespace gloam
