// Fog3DVolume: settings of one fog volume; see fog3dvolume.h.
#include "fog3dvolume.h"

#include <QLoggingCategory>
#include <QtQuick3D/QQuick3DTextureData>
#include <Quick3DExtKit/propertysetter.h>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcFogVolume, "gloam.fogvolume")

namespace gloam {

Fog3DVolume::Fog3DVolume(QQuick3DNode *parent) : QQuick3DNode(parent) {}

namespace {
// Non-finite values would poison every froxel the volume touches; they are refused with a
// warning that names the property and the value, and the old value stays.
bool finite(float value, const char *property)
{
    if (std::isfinite(value))
        return true;
    qCWarning(lcFogVolume, "Fog3DVolume.%s: %f is not a finite number; ignored", property, double(value));
    return false;
}
bool finite(const QVector3D &v, const char *property)
{
    return finite(v.x(), property) && finite(v.y(), property) && finite(v.z(), property);
}
} // namespace

void Fog3DVolume::setType(FogType type)
{
    extkit::assignProperty(this, m_type, type, &Fog3DVolume::typeChanged);
}

void Fog3DVolume::setExtents(const QVector3D &extents)
{
    if (!finite(extents, "extents"))
        return;
    if (extents.x() < 0.0f || extents.y() < 0.0f || extents.z() < 0.0f) {
        qCWarning(lcFogVolume, "Fog3DVolume.extents: (%g, %g, %g) has a negative half-size; ignored",
                  double(extents.x()), double(extents.y()), double(extents.z()));
        return;
    }
    extkit::assignProperty(this, m_extents, extents, &Fog3DVolume::extentsChanged);
}

void Fog3DVolume::setNoiseOffset(const QVector3D &offset)
{
    if (finite(offset, "noiseOffset"))
        extkit::assignProperty(this, m_noiseOffset, offset, &Fog3DVolume::noiseOffsetChanged);
}

void Fog3DVolume::setColor(const QColor &color)
{
    extkit::assignProperty(this, m_color, color, &Fog3DVolume::colorChanged);
}

// A negative density clears that much of the other volumes' fog where this volume is.
void Fog3DVolume::setDensity(float density)
{
    if (finite(density, "density"))
        extkit::assignProperty(this, m_density, density, &Fog3DVolume::densityChanged);
}

void Fog3DVolume::setNoiseScale(float scale)
{
    if (finite(scale, "noiseScale"))
        extkit::assignProperty(this, m_noiseScale, scale, &Fog3DVolume::noiseScaleChanged);
}

void Fog3DVolume::setLeastIntenseY(float y)
{
    if (finite(y, "leastIntenseY"))
        extkit::assignProperty(this, m_leastIntenseY, y, &Fog3DVolume::leastIntenseYChanged);
}

void Fog3DVolume::setMostIntenseY(float y)
{
    if (finite(y, "mostIntenseY"))
        extkit::assignProperty(this, m_mostIntenseY, y, &Fog3DVolume::mostIntenseYChanged);
}

void Fog3DVolume::setHeightCurve(float curve)
{
    if (finite(curve, "heightCurve"))
        extkit::assignProperty(this, m_heightCurve, curve, &Fog3DVolume::heightCurveChanged);
}

void Fog3DVolume::setHeightEnabled(bool enabled)
{
    extkit::assignProperty(this, m_heightEnabled, enabled, &Fog3DVolume::heightEnabledChanged);
}

void Fog3DVolume::setEmissionColor(const QColor &color)
{
    extkit::assignProperty(this, m_emissionColor, color, &Fog3DVolume::emissionColorChanged);
}

void Fog3DVolume::setEmissionEnergy(float energy)
{
    if (!finite(energy, "emissionEnergy"))
        return;
    if (energy < 0.0f) {
        qCWarning(lcFogVolume, "Fog3DVolume.emissionEnergy: %g is negative; ignored", double(energy));
        return;
    }
    extkit::assignProperty(this, m_emissionEnergy, energy, &Fog3DVolume::emissionEnergyChanged);
}

// Beyond |g| = 0.9 the phase function's peak (about 15 per steradian at 0.9) outgrows what the
// froxels resolve; the value is clamped into the range with a warning.
void Fog3DVolume::setAnisotropy(float g)
{
    if (!finite(g, "anisotropy"))
        return;
    const float clamped = std::clamp(g, -0.9f, 0.9f);
    if (clamped != g)
        qCWarning(lcFogVolume, "Fog3DVolume.anisotropy: %g is outside -0.9 .. 0.9; using %g", double(g),
                  double(clamped));
    extkit::assignProperty(this, m_anisotropy, clamped, &Fog3DVolume::anisotropyChanged);
}

void Fog3DVolume::setEdgeFade(float fade)
{
    if (!finite(fade, "edgeFade"))
        return;
    const float clamped = std::clamp(fade, 0.0f, 1.0f);
    if (clamped != fade)
        qCWarning(lcFogVolume, "Fog3DVolume.edgeFade: %g is outside 0 .. 1; using %g", double(fade), double(clamped));
    extkit::assignProperty(this, m_edgeFade, clamped, &Fog3DVolume::edgeFadeChanged);
}

void Fog3DVolume::setDensityTexture(QQuick3DTexture *texture)
{
    if (m_densityTexture == texture)
        return;
    if (m_densityTexture)
        disconnect(m_densityTexture, nullptr, this, nullptr);
    m_densityTexture = texture;
    watchDensityTextureData();
    if (texture)
        connect(texture, &QQuick3DTexture::textureDataChanged, this, &Fog3DVolume::watchDensityTextureData);
    emit densityTextureChanged();
}

// The extension reads the texels once per frame it renders: a change of the texture data
// asks for a frame, so that painted fog shows in a scene that stands still.
void Fog3DVolume::watchDensityTextureData()
{
    disconnect(m_densityDataConnection);
    QQuick3DTextureData *data = m_densityTexture ? m_densityTexture->textureData() : nullptr;
    if (data)
        m_densityDataConnection = connect(data, &QQuick3DTextureData::textureDataNodeDirty, this, &Fog3DVolume::update);
    update();
}

} // namespace gloam
