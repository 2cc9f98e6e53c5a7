// Fog3DVolume: settings of one fog volume; see fog3dvolume.h.
#include "fog3dvolume.h"

#include <QLoggingCategory>
#include <QtQuick3D/QQuick3DTextureData>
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
    if (m_type == type)
        return;
    m_type = type;
    emit typeChanged();
}

void Fog3DVolume::setExtents(const QVector3D &extents)
{
    if (m_extents == extents || !finite(extents, "extents"))
        return;
    if (extents.x() < 0.0f || extents.y() < 0.0f || extents.z() < 0.0f) {
        qCWarning(lcFogVolume, "Fog3DVolume.extents: (%g, %g, %g) has a negative half-size; ignored",
                  double(extents.x()), double(extents.y()), double(extents.z()));
        return;
    }
    m_extents = extents;
    emit extentsChanged();
}

void Fog3DVolume::setNoiseOffset(const QVector3D &offset)
{
    if (m_noiseOffset == offset || !finite(offset, "noiseOffset"))
        return;
    m_noiseOffset = offset;
    emit noiseOffsetChanged();
}

void Fog3DVolume::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

// A negative density clears that much of the other volumes' fog where this volume is.
void Fog3DVolume::setDensity(float density)
{
    if (m_density == density || !finite(density, "density"))
        return;
    m_density = density;
    emit densityChanged();
}

void Fog3DVolume::setNoiseScale(float scale)
{
    if (m_noiseScale == scale || !finite(scale, "noiseScale"))
        return;
    m_noiseScale = scale;
    emit noiseScaleChanged();
}

void Fog3DVolume::setLeastIntenseY(float y)
{
    if (m_leastIntenseY == y || !finite(y, "leastIntenseY"))
        return;
    m_leastIntenseY = y;
    emit leastIntenseYChanged();
}

void Fog3DVolume::setMostIntenseY(float y)
{
    if (m_mostIntenseY == y || !finite(y, "mostIntenseY"))
        return;
    m_mostIntenseY = y;
    emit mostIntenseYChanged();
}

void Fog3DVolume::setHeightCurve(float curve)
{
    if (m_heightCurve == curve || !finite(curve, "heightCurve"))
        return;
    m_heightCurve = curve;
    emit heightCurveChanged();
}

void Fog3DVolume::setHeightEnabled(bool enabled)
{
    if (m_heightEnabled == enabled)
        return;
    m_heightEnabled = enabled;
    emit heightEnabledChanged();
}

void Fog3DVolume::setEmissionColor(const QColor &color)
{
    if (m_emissionColor == color)
        return;
    m_emissionColor = color;
    emit emissionColorChanged();
}

void Fog3DVolume::setEmissionEnergy(float energy)
{
    if (m_emissionEnergy == energy || !finite(energy, "emissionEnergy"))
        return;
    if (energy < 0.0f) {
        qCWarning(lcFogVolume, "Fog3DVolume.emissionEnergy: %g is negative; ignored", double(energy));
        return;
    }
    m_emissionEnergy = energy;
    emit emissionEnergyChanged();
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
    if (m_anisotropy == clamped)
        return;
    m_anisotropy = clamped;
    emit anisotropyChanged();
}

void Fog3DVolume::setEdgeFade(float fade)
{
    if (!finite(fade, "edgeFade"))
        return;
    const float clamped = std::clamp(fade, 0.0f, 1.0f);
    if (clamped != fade)
        qCWarning(lcFogVolume, "Fog3DVolume.edgeFade: %g is outside 0 .. 1; using %g", double(fade), double(clamped));
    if (m_edgeFade == clamped)
        return;
    m_edgeFade = clamped;
    emit edgeFadeChanged();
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
