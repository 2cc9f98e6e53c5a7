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

// SceneEnvironment.tonemapMode order: none, linear, ACES, Hejl-Dawson, filmic.
inline QVector3D tonemap(const QVector3D &c, int mode)
{
    const QVector3D clamped(std::max(c.x(), 0.0f), std::max(c.y(), 0.0f), std::max(c.z(), 0.0f));
    switch (mode) {
    case 1: return QSSGTonemapper::tonemapLinearToSrgb(clamped);
    case 2: return QSSGTonemapper::tonemapAces(clamped);
    case 3: return QSSGTonemapper::tonemapHejlDawson(clamped);
    case 4: return QSSGTonemapper::tonemapFilmic(clamped);
    default: return clamped;
    }
}

// First hit of the ray origin + t * dir (dir unit) with a sphere; the unit normal there.
inline std::optional<QVector3D> sphereNormal(const QVector3D &origin, const QVector3D &dir,
                                             const QVector3D &centre, float radius, QVector3D *hit = nullptr)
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
