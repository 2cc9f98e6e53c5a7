// CPU evaluation of the test sky (data/skycommon.glsl), the engine's tone mapping and the
// view geometry, for the sky material's rendering tests.
#pragma once

#include <QtGui/qvector3d.h>
#include <QtGui/qvector4d.h>
#include <QtQuick3DRuntimeRender/private/qssgcputonemapper_p.h>
#include <cmath>
#include <optional>

namespace skyref {

struct Sky
{
    float brightness = 1.0f;
    QVector3D sunDirection { 0, 1, 0 };
    float sunRadiusDeg = 5.0f;
    float sunIntensity = 0.0f;
};

inline QVector3D radiance(const Sky &sky, QVector3D d)
{
    d.normalize();
    QVector3D base = sky.brightness * (QVector3D(0.5f, 0.5f, 0.5f) + 0.5f * d);
    const float cosSun = QVector3D::dotProduct(d, sky.sunDirection.normalized());
    if (cosSun > std::cos(qDegreesToRadians(sky.sunRadiusDeg)))
        base += QVector3D(1, 1, 1) * sky.sunIntensity;
    return base;
}

// SceneEnvironment.tonemapMode order: none, linear, ACES, Hejl-Dawson, filmic. The result
// as an 8-bit target stores it (clamped to 0..1; the sRGB approximation dips below 0 for
// tiny values).
inline QVector3D tonemap(const QVector3D &c, int mode)
{
    const QVector3D clamped(std::max(c.x(), 0.0f), std::max(c.y(), 0.0f), std::max(c.z(), 0.0f));
    QVector3D t = clamped;
    switch (mode) {
    case 1: t = QSSGTonemapper::tonemapLinearToSrgb(clamped); break;
    case 2: t = QSSGTonemapper::tonemapAces(clamped); break;
    case 3: t = QSSGTonemapper::tonemapHejlDawson(clamped); break;
    case 4: t = QSSGTonemapper::tonemapFilmic(clamped); break;
    default: break;
    }
    return QVector3D(qBound(0.0f, t.x(), 1.0f), qBound(0.0f, t.y(), 1.0f), qBound(0.0f, t.z(), 1.0f));
}

// What the engine's principled materials make of light-probe radiance L: they compress it
// as 1 - exp(-probeExposure * L) before the BRDF (measured on 6.11: a sky of uniform
// radiance c lights a white mirror sphere with 1 - e^-c, from c = 0.1 to 2). The white
// metal's split-sum factor at roughness 0.05 is within 2 % of 1 and left out.
inline QVector3D probeLight(const QVector3D &radiance, float probeExposure = 1.0f)
{
    return QVector3D(1.0f - std::exp(-probeExposure * radiance.x()), 1.0f - std::exp(-probeExposure * radiance.y()),
                     1.0f - std::exp(-probeExposure * radiance.z()));
}

// First hit of the ray origin + t * dir (dir unit) with a sphere; the unit normal there.
inline std::optional<QVector3D> sphereNormal(const QVector3D &origin, const QVector3D &dir, const QVector3D &centre,
                                             float radius, QVector3D *hit = nullptr)
{
    const QVector3D oc = origin - centre;
    const float b = QVector3D::dotProduct(oc, dir);
    const float c = QVector3D::dotProduct(oc, oc) - radius * radius;
    const float disc = b * b - c;
    if (disc <= 0)
        return std::nullopt;
    const float t = -b - std::sqrt(disc);
    const QVector3D p = origin + t * dir;
    if (hit)
        *hit = p;
    return (p - centre).normalized();
}

inline QVector3D reflect(const QVector3D &i, const QVector3D &n)
{
    return i - 2.0f * QVector3D::dotProduct(n, i) * n;
}

} // namespace skyref
